// Reading the screen: pictures of real battles and of the other screens,
// made by the replay engine, read as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "app/computer_match.h"
#include "computer/sight.h"
#include "contract/platform_layer.h"
#include "tests/computer/screens.h"

namespace {

using computer::Barrier;
using computer::Scene;
using computer::Sight;
using test_support::screen_after;
using test_support::view;

// Checks that tanks, barriers and the kind of scene can be read back from a screen's pixels and
// palette. Key scripts are run to a screen, the outcome is wrapped as a view, and the sight read
// from it is compared with known columns and centres. Later tests let the computer play, with
// callbacks that stop at a round result or save the game's own state for comparison at a key read.
// A view points into its outcome, so the outcome has to outlive the reading.
std::string times(int n, const std::string& token) {
  std::string script;
  for (int i = 0; i < n; ++i) script += token + " ";
  return script;
}

// Expected columns follow from the keys. Away from the limits a comma or full stop moves the top
// tank 10 left or right, and 4 or 6 does the same for the bottom one: three commas give 200 - 30 =
// 170, two sixes 300 + 20 = 320. In the edge case 25 and 30 steps would overshoot, so the tanks
// stop at 2 and 580.
struct BattleCase {
  const char* name;
  std::string script;
  // A prompt or result drawn over the field is Scene::Message, yet the tanks and barriers must
  // still be found.
  Scene scene;
  int top_x;
  int bottom_x;
  Barrier first;
  Barrier second;
};

class BattleScreen : public ::testing::TestWithParam<BattleCase> {};

TEST_P(BattleScreen, FindsBothTanksAndBothBarriersExactly) {
  const BattleCase& c = GetParam();
  const replay::Outcome outcome = screen_after(c.script);
  const Sight sight = computer::read_screen(view(outcome));
  EXPECT_EQ(sight.scene, c.scene);
  EXPECT_EQ(sight.top_x, c.top_x);
  EXPECT_EQ(sight.bottom_x, c.bottom_x);
  ASSERT_EQ(sight.barrier_count, 2);
  EXPECT_EQ(sight.barriers[0], c.first);
  EXPECT_EQ(sight.barriers[1], c.second);
}

// The first field after start-up has its barriers at (218, 105) and
// (590, 194), the second at (118, 208) and (367, 85).
INSTANTIATE_TEST_SUITE_P(
    RealBattles, BattleScreen,
    ::testing::Values(
        BattleCase{"start", "P", Scene::Battle, 200, 300, {218, 105}, {590, 194}},
        BattleCase{"moved", "P , , , 6 6", Scene::Battle, 170, 320, {218, 105}, {590, 194}},
        BattleCase{"edges",
                   "P " + times(25, ",") + times(30, "6"),
                   Scene::Battle,
                   2,
                   580,
                   {218, 105},
                   {590, 194}},
        BattleCase{
            "in_line", "P " + times(10, "."), Scene::Battle, 300, 300, {218, 105}, {590, 194}},
        BattleCase{"second_field",
                   "P " + times(10, ".") + "space",
                   Scene::Battle,
                   200,
                   300,
                   {118, 208},
                   {367, 85}},
        BattleCase{"second_field_moved",
                   "P " + times(10, ".") + "space " + times(7, "4"),
                   Scene::Battle,
                   200,
                   230,
                   {118, 208},
                   {367, 85}},
        BattleCase{"quit_prompt", "P . q", Scene::Message, 210, 300, {218, 105}, {590, 194}},
        BattleCase{"prompt_answered", "P . q n", Scene::Battle, 210, 300, {218, 105}, {590, 194}},
        BattleCase{"final_result", "P q y", Scene::Message, 200, 300, {218, 105}, {590, 194}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OtherCase {
  const char* name;
  const char* script;
  Scene scene;
};

class OtherScreen : public ::testing::TestWithParam<OtherCase> {};

TEST_P(OtherScreen, ShowsNoBattle) {
  // The outcome is a temporary that lives to the end of this statement, long enough for the
  // reading; a view kept beyond it would dangle.
  const Sight sight = computer::read_screen(view(screen_after(GetParam().script)));
  EXPECT_EQ(sight.scene, GetParam().scene);
  EXPECT_EQ(sight.top_x, -1);
  EXPECT_EQ(sight.bottom_x, -1);
  EXPECT_EQ(sight.barrier_count, 0);
}

INSTANTIATE_TEST_SUITE_P(NotABattle, OtherScreen,
                         ::testing::Values(OtherCase{"title", "", Scene::Title},
                                           OtherCase{"instructions", "I idle", Scene::Other},
                                           OtherCase{"quit_confirmation", "Q idle", Scene::Other},
                                           OtherCase{"closing_screen", "Q Y idle", Scene::Other}),
                         [](const auto& info) { return std::string(info.param.name); });

// The round result shows over the battlefield: a message that waits for a
// key, with the tanks where the last hit left them.
TEST(RoundResult, IsAMessageOverTheField) {
  app::ComputerRun run;
  run.players.top = computer::Level::Hard;
  run.players.bottom = computer::Level::Hard;
  run.on_read = [](const display::Display&, flow::ScreenId screen) {
    if (screen == flow::ScreenId::RoundWonByPlayer1 ||
        screen == flow::ScreenId::RoundWonByPlayer2) {
      throw contract::QuitRequested{};
    }
  };
  const app::ComputerOutcome played = app::play_computer("idle*100000", run);
  ASSERT_TRUE(played.outcome.screen == flow::ScreenId::RoundWonByPlayer1 ||
              played.outcome.screen == flow::ScreenId::RoundWonByPlayer2);
  const Sight sight = computer::read_screen(view(played.outcome));
  EXPECT_EQ(sight.scene, Scene::Message);
  EXPECT_LE(std::abs(sight.top_x - sight.bottom_x), 10);  // the last shot hit
  EXPECT_NE(sight.status, 0U);
}

// The eye keeps the barriers of a field it has read and sees a new field's.
TEST(Eye, ReadsEachFieldsBarriersOnce) {
  const replay::Outcome first = screen_after("P , ,");
  const replay::Outcome second = screen_after("P " + times(10, ".") + "space");
  computer::Eye eye;
  EXPECT_EQ(eye.look(contract::Moment::KeyRead, view(first)), computer::read_screen(view(first)));
  EXPECT_EQ(eye.look(contract::Moment::KeyRead, view(screen_after("P , , ,"))).top_x, 170);
  EXPECT_EQ(eye.look(contract::Moment::KeyRead, view(first)).barriers[0], (Barrier{218, 105}));
  EXPECT_EQ(eye.look(contract::Moment::KeyRead, view(second)), computer::read_screen(view(second)));
  EXPECT_EQ(eye.look(contract::Moment::KeyRead, view(screen_after(""))).scene, Scene::Title);
  EXPECT_EQ(eye.look(contract::Moment::KeyRead, view(second)), computer::read_screen(view(second)));
}

}  // namespace

namespace {

// Over whole matches, at every key read of a battle, what the eye reads is
// exactly where the game keeps its tanks and barriers.
TEST(WholeMatches, TheEyeReadsWhatTheGameKeeps) {
  int fields = 0;
  int overlapping = 0;
  for (std::uint64_t seed : {1, 2, 3, 4}) {
    app::ComputerRun run;
    run.players = {computer::Level::Hard, computer::Level::Normal, seed};
    run.stop_at_final_result = true;
    std::optional<battle::BattleState> state;
    run.on_battle_pass = [&](const battle::BattleState& s, const battle::MatchRecord&) {
      state = s;
    };
    computer::Eye eye;
    std::pair<int, int> last_field{-1, -1};
    run.on_read = [&](const display::Display& d, flow::ScreenId screen) {
      if (screen != flow::ScreenId::Battle || !state) return;
      const Sight& sight = eye.look(contract::Moment::KeyRead, {d.pixels().data(), &d.palette()});
      ASSERT_EQ(sight.scene, Scene::Battle);
      ASSERT_EQ(sight.top_x, state->player1.x);
      ASSERT_EQ(sight.bottom_x, state->player2.x);
      const std::pair<int, int> field{state->barrier1.x, state->barrier2.x};
      if (field != last_field) {
        last_field = field;
        ++fields;
        if (std::abs(state->barrier1.x - state->barrier2.x) <= 40) ++overlapping;
      }
      ASSERT_EQ(sight.barrier_count, 2);
      // Both barriers, in either order: the second may lie left of the first.
      const auto key = [](const Barrier& b) { return std::pair{b.centre_x, b.centre_y}; };
      std::array<std::pair<int, int>, 2> seen{key(sight.barriers[0]), key(sight.barriers[1])};
      std::array<std::pair<int, int>, 2> kept{std::pair{state->barrier1.x, state->barrier1.y},
                                              std::pair{state->barrier2.x, state->barrier2.y}};
      std::sort(seen.begin(), seen.end());
      std::sort(kept.begin(), kept.end());
      EXPECT_EQ(seen, kept);
      state.reset();
    };
    app::play_computer("idle*1000000", run);
  }
  EXPECT_GE(fields, 150);
  EXPECT_GE(overlapping, 1);  // barriers whose grey runs into one
}

}  // namespace

namespace {

// Looks at every screen the game hands over, the puts' too, with an eye of
// its own, and counts the shots the battles read.
class BeamSpy final : public contract::PlatformLayer {
 public:
  using PlatformLayer::PlatformLayer;
  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override {
    look(moment, screen);
    inner().poll(moment, sink, screen);
  }
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override {
    look(moment, screen);
    inner().wait_until(deadline, moment, sink, screen);
  }
  void key_read(const contract::KeyString& key) override {
    if (in_battle_) {
      if (key == " ") ++fired[0];
      if (key == "0") ++fired[1];
    }
    in_battle_ = false;
    inner().key_read(key);
  }
  void battle_pass() { in_battle_ = true; }

  std::array<int, 2> fired{};  // shots the battles read, per tank
  std::array<int, 2> seen{};   // beams the eye saw begin
  int beams_seen_at_reads = 0;

 private:
  void look(contract::Moment moment, contract::ScreenView screen) {
    const int before = eye_.sight().beam;
    const Sight& sight = eye_.look(moment, screen);
    if (sight.beam >= 0 && sight.beam != before) ++seen[static_cast<std::size_t>(sight.beam)];
    if (moment != contract::Moment::Put && sight.beam >= 0) ++beams_seen_at_reads;
  }
  computer::Eye eye_;
  bool in_battle_ = false;
};

// At the puts, the eye sees every beam the game draws, and whose it is.
TEST(WholeMatches, TheEyeSeesEveryBeamAsItIsDrawn) {
  for (std::uint64_t seed : {1, 2}) {
    app::ComputerRun run;
    run.players = {computer::Level::Hard, computer::Level::Normal, seed};
    run.stop_at_final_result = true;
    std::optional<BeamSpy> spy;
    run.above = [&](contract::Platform& computer) -> contract::Platform& {
      return spy.emplace(computer);
    };
    run.on_battle_pass = [&](const battle::BattleState&, const battle::MatchRecord&) {
      spy->battle_pass();
    };
    const app::ComputerOutcome played = app::play_computer("idle*1000000", run);
    ASSERT_EQ(played.matches.size(), 1U);
    EXPECT_GT(spy->fired[0], 20);
    EXPECT_GT(spy->fired[1], 20);
    EXPECT_EQ(spy->seen, spy->fired);
    EXPECT_EQ(spy->beams_seen_at_reads, 0);
  }
}

}  // namespace

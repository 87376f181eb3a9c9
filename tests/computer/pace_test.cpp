// The computer's pace and its determinism on the virtual clock: it never
// presses a tank's keys faster than its level allows, never before it can
// have taken in a new field, and plays the same keys from the same seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/computer_match.h"
#include "computer/computer_platform.h"
#include "computer/sight.h"
#include "replay/recorder.h"
#include "tests/support/read_file.h"

namespace {

using computer::Level;
using contract::Nanos;

// Watches the keys the computer presses and the fields the screen shows.
class KeySpy final : public contract::Platform {
 public:
  struct Pressed {
    Nanos at;
    std::string key;
    Nanos field_since;  // when the field on the screen then first showed
  };

  explicit KeySpy(contract::Platform& inner) : inner_(inner) {}

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override {
    if (moment == contract::Moment::KeyRead) {
      const computer::Sight sight = computer::read_screen(screen);
      if (sight.scene != field_.scene || sight.barriers != field_.barriers) {
        field_ = sight;
        field_since_ = inner_.now();
      }
    }
    Spy spy(*this, sink);
    inner_.poll(moment, spy, screen);
  }
  void wait_until(Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override {
    Spy spy(*this, sink);
    inner_.wait_until(deadline, moment, spy, screen);
  }
  void key_read(const contract::KeyString& key) override { inner_.key_read(key); }
  Nanos now() override { return inner_.now(); }
  void close() override { inner_.close(); }

  const std::vector<Pressed>& pressed() const { return pressed_; }

 private:
  class Spy final : public contract::InputSink {
   public:
    Spy(KeySpy& owner, contract::InputSink& sink) : owner_(owner), sink_(sink) {}
    void deliver(const contract::KeyEvent& event) override {
      owner_.pressed_.push_back({owner_.inner_.now(), event.key, owner_.field_since_});
      sink_.deliver(event);
    }

   private:
    KeySpy& owner_;
    contract::InputSink& sink_;
  };

  contract::Platform& inner_;
  computer::Sight field_;
  Nanos field_since_{0};
  std::vector<Pressed> pressed_;
};

// The run of a demo from program start to the first final result, the
// computer wrapped by `outer` (made from the computer), if given.
using Outer = std::function<contract::Platform&(contract::Platform&)>;

replay::Outcome demo(const computer::Players& players, const Outer& outer,
                     std::string_view script = "idle*1000000") {
  std::optional<computer::ComputerPlatform> computer;
  replay::ClockOptions clock;
  clock.put_time = contract::kPutTime;
  clock.read_time = app::kReadTime;
  const auto stop = [](const display::Display&, flow::ScreenId screen) {
    if (screen == flow::ScreenId::FinalResult) throw contract::QuitRequested{};
  };
  return replay::run(script, stop, {}, clock,
                     [&](backends::headless::HeadlessPlatform& headless) -> contract::Platform& {
                       return outer(computer.emplace(headless, players));
                     });
}

// The human plays a few rounds: starts, walks and fires now and then.
std::string human_keys() {
  std::ostringstream script;
  script << "P ";
  for (int i = 0; i < 40; ++i) script << "idle*25 4 4 4 4 4 idle*20 space idle*30 6 6 6 6 6 ";
  return script.str();
}

bool top_key(const std::string& key) {
  return key == "," || key == "." || key == " ";
}
bool bottom_key(const std::string& key) {
  return key == "4" || key == "6" || key == "0";
}

// In whole matches a level presses nothing in a field before it can have
// taken the field in, and walks at its pace: its keys reach the game as the
// hand finds room for them, so one may follow another sooner than they were
// pressed, but over a walk the steps come no faster than the pace allows
// (the steps that go with a shot, as one movement, aside).
TEST(Pace, StepsAtTheLevelsPaceAndNothingBeforeTheReactionTime) {
  for (const auto& [top, bottom] :
       {std::pair{Level::Hard, Level::Easy}, std::pair{Level::Normal, Level::Hard}}) {
    std::optional<KeySpy> spy;
    const replay::Outcome outcome =
        demo({top, bottom, 7},
             [&](contract::Platform& inner) -> contract::Platform& { return spy.emplace(inner); });
    ASSERT_EQ(outcome.screen, flow::ScreenId::FinalResult);
    for (const auto& [level, mine] : {std::pair{top, &top_key}, std::pair{bottom, &bottom_key}}) {
      const computer::Profile& profile = computer::profile(level);
      const auto least =
          std::chrono::duration_cast<Nanos>(profile.step_gap * (1 - profile.step_spread));
      std::vector<KeySpy::Pressed> keys;
      for (const KeySpy::Pressed& p : spy->pressed()) {
        if (mine(p.key)) keys.push_back(p);
      }
      ASSERT_GT(keys.size(), 30U) << computer::level_name(level);
      const auto fire = [&](std::size_t i) { return keys[i].key == " " || keys[i].key == "0"; };
      // Runs of steps with no shot near: each run's steps on average no
      // closer than the least gap.
      Nanos walked{0};
      long gaps = 0;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_GE(keys[i].at - keys[i].field_since, profile.reaction)
            << computer::level_name(level);
        const bool near_shot =
            fire(i) || (i + 1 < keys.size() && fire(i + 1)) || (i + 2 < keys.size() && fire(i + 2));
        if (i == 0 || near_shot || fire(i - 1) || keys[i].field_since != keys[i - 1].field_since) {
          continue;
        }
        if (keys[i].at - keys[i - 1].at > std::chrono::seconds(1)) continue;
        walked += keys[i].at - keys[i - 1].at;
        ++gaps;
      }
      ASSERT_GT(gaps, 10) << computer::level_name(level);
      EXPECT_GE(walked / gaps, least) << computer::level_name(level);
    }
  }
}

// With the other player idle, whatever the field, its tank moves at least
// every 3 s: on the first field the idle tank stands under a barrier,
// where nothing can reach it.
TEST(Pace, AgainstAnIdlePlayerItNeverStandsStillLong) {
  for (Level level : {Level::Easy, Level::Normal, Level::Hard}) {
    std::optional<KeySpy> spy;
    demo(
        {std::nullopt, level, 1},
        [&](contract::Platform& inner) -> contract::Platform& { return spy.emplace(inner); },
        "p idle*6000");
    std::optional<Nanos> last;
    int moves = 0;
    for (const KeySpy::Pressed& p : spy->pressed()) {
      if (p.key != "4" && p.key != "6") continue;
      if (last) {
        EXPECT_LT(p.at - *last, std::chrono::seconds(3)) << computer::level_name(level);
      }
      last = p.at;
      ++moves;
    }
    EXPECT_GT(moves, 20) << computer::level_name(level);
  }
}

TEST(Pace, TheDemoKeysAreOnlyMenuKeysAndOnlyInADemo) {
  std::optional<KeySpy> spy;
  demo({Level::Hard, Level::Normal, 3},
       [&](contract::Platform& inner) -> contract::Platform& { return spy.emplace(inner); });
  int menu = 0;
  for (const KeySpy::Pressed& p : spy->pressed()) {
    if (top_key(p.key) || bottom_key(p.key)) continue;
    EXPECT_TRUE(p.key == "p" || p.key == "c" || p.key == "y") << p.key;
    ++menu;
  }
  EXPECT_GE(menu, 5);  // the start and a continue after each round

  // Against a human: only its own tank's keys, none of the human's.
  std::optional<KeySpy> versus;
  demo(
      {std::nullopt, Level::Hard, 3},
      [&](contract::Platform& inner) -> contract::Platform& { return versus.emplace(inner); },
      human_keys());
  int own = 0;
  for (const KeySpy::Pressed& p : versus->pressed()) {
    // The rest are the human's: P and the battle keys, made player 1's.
    EXPECT_TRUE(bottom_key(p.key) || top_key(p.key) || p.key == "P") << p.key;
    own += bottom_key(p.key) ? 1 : 0;
  }
  EXPECT_GT(own, 10);
}

using test_support::read_file;

// A match against the computer, recorded: the human's keys are `script`.
struct Recorded {
  std::string recording;
  replay::Outcome outcome;
};

Recorded recorded(const computer::Players& players, std::string_view script,
                  const std::string& name) {
  // Named for this process: two test runs on one machine must not share a file.
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                     ("computer_pace." + std::to_string(getpid()) + "." + name);
  std::optional<replay::RecordingFile> file;
  file.emplace(path.string());
  std::optional<replay::Recorder> recorder;
  std::optional<computer::ComputerPlatform> computer;
  replay::ClockOptions clock;
  clock.put_time = contract::kPutTime;
  clock.read_time = app::kReadTime;
  Recorded result;
  result.outcome =
      replay::run(script, {}, {}, clock,
                  [&](backends::headless::HeadlessPlatform& headless) -> contract::Platform& {
                    return computer.emplace(recorder.emplace(std::move(*file), headless), players);
                  });
  recorder.reset();
  result.recording = read_file(path);
  std::filesystem::remove(path);
  return result;
}

TEST(Determinism, TheSameSeedPlaysTheSameKeys) {
  const computer::Players players{std::nullopt, Level::Normal, 42};
  const Recorded first = recorded(players, human_keys(), "first.rec");
  const Recorded second = recorded(players, human_keys(), "second.rec");
  ASSERT_GT(first.recording.size(), 1000U);
  EXPECT_EQ(first.recording, second.recording);
  const Recorded other = recorded({std::nullopt, Level::Normal, 43}, human_keys(), "other.rec");
  EXPECT_NE(first.recording, other.recording);

  const Recorded demo_a = recorded({Level::Hard, Level::Easy, 5}, "idle*6000", "a.rec");
  const Recorded demo_b = recorded({Level::Hard, Level::Easy, 5}, "idle*6000", "b.rec");
  EXPECT_EQ(demo_a.recording, demo_b.recording);
}

TEST(Determinism, ARecordingReplaysWithoutTheComputerToTheSameScreen) {
  const Recorded match = recorded({std::nullopt, Level::Hard, 9}, human_keys(), "match.rec");
  ASSERT_NE(match.outcome.screen, flow::ScreenId::TitleMenu);
  const replay::Outcome replayed = replay::run(match.recording);
  EXPECT_EQ(replayed.screen, match.outcome.screen);
  EXPECT_EQ(replayed.key_reads, match.outcome.key_reads);
  EXPECT_TRUE(replayed.pixels == match.outcome.pixels);
}

}  // namespace

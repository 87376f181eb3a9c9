// The computer's hand: its keys wait for room in the program's one key
// queue and go in at the first call after a read freed a place, so that a
// person holding a key down does not keep them out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/computer_match.h"
#include "computer/hand.h"
#include "computer/sight.h"
#include "contract/controls.h"
#include "contract/platform_layer.h"
#include "input/key_repeat.h"
#include "input/poll_policy.h"

namespace {

using contract::kKeyQueueSize;

std::vector<contract::KeyString> handed(computer::Hand& hand) {
  std::vector<contract::KeyString> keys;
  hand.deliver([&keys](const contract::KeyString& key) { keys.push_back(key); });
  return keys;
}

TEST(Hand, AKeyWaitsForRoomAndGoesInAtTheNextPlaceARead) {
  computer::Hand hand;
  EXPECT_EQ(hand.press(","), 1);
  EXPECT_EQ(handed(hand), std::vector<contract::KeyString>{","});
  // The other player's keyboard fills the queue; what comes after is lost.
  for (std::size_t i = 0; i + 1 < kKeyQueueSize + 5; ++i) hand.typed();
  EXPECT_EQ(hand.press(" "), 2);
  EXPECT_TRUE(handed(hand).empty());
  EXPECT_TRUE(hand.holding());
  // The first read takes the hand's first key, which settles it.
  hand.read(true);
  EXPECT_EQ(hand.settled(), 1);
  EXPECT_EQ(handed(hand), std::vector<contract::KeyString>{" "});
  EXPECT_FALSE(hand.holding());
  std::int64_t id = 0;
  std::size_t ahead = 0;
  ASSERT_TRUE(hand.first_waiting(id, ahead));
  EXPECT_EQ(id, 2);
  EXPECT_EQ(ahead, kKeyQueueSize - 1);
  for (std::size_t i = 0; i < ahead; ++i) hand.read(true);
  EXPECT_EQ(hand.settled(), 1);
  hand.read(true);
  EXPECT_EQ(hand.settled(), 2);
  EXPECT_FALSE(hand.first_waiting(id, ahead));
}

TEST(Hand, AReadThatFindsNothingShowsTheQueueEmpty) {
  computer::Hand hand;
  for (std::size_t i = 0; i < kKeyQueueSize; ++i) hand.typed();
  hand.press("6");
  EXPECT_TRUE(handed(hand).empty());
  // The count was wrong (keys taken away by a pause, say): the read says so.
  hand.read(false);
  EXPECT_EQ(handed(hand), std::vector<contract::KeyString>{"6"});
  hand.read(false);  // and a key it counted in the queue never got there
  EXPECT_EQ(hand.settled(), 1);
  EXPECT_EQ(hand.reads(), 2);
}

TEST(Hand, KeysStillHeldAreGivenUpAndNeverGoIn) {
  computer::Hand hand;
  for (std::size_t i = 0; i < kKeyQueueSize; ++i) hand.typed();
  hand.press("4");
  hand.press("0");
  EXPECT_TRUE(handed(hand).empty());
  EXPECT_EQ(hand.drop_held(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_FALSE(hand.holding());
  hand.read(false);
  EXPECT_TRUE(handed(hand).empty());
  // The next press goes in as ever.
  EXPECT_EQ(hand.press("6"), 3);
  EXPECT_EQ(handed(hand), std::vector<contract::KeyString>{"6"});
  EXPECT_TRUE(hand.drop_held().empty());
}

TEST(Hand, AMovementsKeysGoInTogether) {
  computer::Hand hand;
  // A step that goes with the shot after it waits for the shot.
  hand.press(",", true);
  EXPECT_TRUE(handed(hand).empty());
  hand.press(" ");
  EXPECT_EQ(handed(hand), (std::vector<contract::KeyString>{",", " "}));
  // Given up before its last key, what was pressed goes in.
  hand.press(".", true);
  hand.press(".", true);
  EXPECT_TRUE(handed(hand).empty());
  hand.end_movement();
  EXPECT_EQ(handed(hand), (std::vector<contract::KeyString>{".", "."}));
}

// A person at the keyboard who, once the battle shows, holds down its
// fire keys (none, one, or its own and the other player's) through the
// window's per-player repeat.
class Holder final : public contract::PlatformLayer {
 public:
  Holder(contract::Platform& inner, int keys) : PlatformLayer(inner), keys_(keys) {}
  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override {
    inner().poll(moment, sink, screen);
    type(moment, sink, screen);
  }
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override {
    inner().wait_until(deadline, moment, sink, screen);
    type(moment, sink, screen);
  }

 private:
  void type(contract::Moment moment, contract::InputSink& sink, contract::ScreenView screen) {
    const contract::Nanos now = inner().now();
    if (!pressed_ && moment == contract::Moment::KeyRead) {
      const computer::Scene scene = computer::read_screen(screen).scene;
      if (scene == computer::Scene::Title) sink.deliver(contract::KeyEvent::keystroke("p"));
      if (scene == computer::Scene::Battle) {
        pressed_ = true;
        const char* keys[] = {" ", "0"};
        for (int i = 0; i < keys_; ++i) {
          repeats_.press(i, *contract::battle_key_player(keys[i]), keys[i], now);
          sink.deliver(contract::KeyEvent::keystroke(keys[i]));
        }
      }
    }
    input::deliver_repeats(repeats_, now, due_, [&sink](contract::KeyEvent e) { sink.deliver(e); });
  }
  int keys_;
  bool pressed_ = false;
  input::KeyRepeat repeats_;
  std::vector<input::TimedKey> due_;
};

// Counts the keys of the bottom tank that the game reads.
class ReadCount final : public contract::PlatformLayer {
 public:
  using PlatformLayer::PlatformLayer;
  void key_read(const contract::KeyString& key) override {
    const auto player = contract::battle_key_player(key);
    if (player == contract::Player::Two) ++reads;
    inner().key_read(key);
  }
  long reads = 0;
};

// The computer's keys read in the first 20 s of the first battle, the
// person on the top tank holding `keys` fire keys. There the top tank stands
// under the first field's barrier: neither tank can hit the other, and the
// field lasts.
long computer_reads(computer::Level level, int keys) {
  app::ComputerRun run;
  run.players = {std::nullopt, level, 3};
  std::optional<Holder> holder;
  std::optional<ReadCount> count;
  run.below = [&](backends::headless::HeadlessPlatform& h) -> contract::Platform& {
    return holder.emplace(h, keys);
  };
  run.above = [&](contract::Platform& c) -> contract::Platform& { return count.emplace(c); };
  std::optional<contract::Nanos> began;
  run.on_battle_pass = [&](const battle::BattleState& state, const battle::MatchRecord&) {
    if (!began) began = count->now();
    EXPECT_EQ(state.player1.armour, 10);
    if (count->now() >= *began + std::chrono::seconds(20)) throw contract::QuitRequested{};
  };
  app::play_computer("idle*100000", run);
  return count->reads;
}

TEST(Hand, APersonHoldingFireKeysDoesNotKeepTheComputersKeysOut) {
  for (computer::Level level :
       {computer::Level::Easy, computer::Level::Normal, computer::Level::Hard}) {
    const long idle = computer_reads(level, 0);
    EXPECT_GE(idle, 10) << computer::level_name(level);
    for (int keys : {1, 2}) {
      EXPECT_GE(computer_reads(level, keys) * 10, idle * 8)
          << computer::level_name(level) << ", " << keys << " keys held";
    }
  }
}

}  // namespace

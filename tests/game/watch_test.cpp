// Watching a recording: the recorded reads reach the program at their
// times, the keys typed meanwhile only steer the watch, and the end holds
// the last picture. The window is stood in for by the headless platform,
// whose virtual clock shows how long each wait lasted.
#include "replay/watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"

namespace replay {
namespace {

using contract::Moment;
using contract::Nanos;
using namespace std::chrono_literals;

long long ms(Nanos t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}

class WatchTest : public ::testing::Test {
 protected:
  // Keys typed at the window: at the n-th time the watch waits in the
  // window for a read (1 = the first; a read that is not due yet may wait
  // more than once), or at the n-th wait in a pause (typed_paused_).
  void watch(const std::string& recording) {
    headless_.emplace([this](Moment moment, backends::headless::HeadlessPlatform& h) {
      if (moment == Moment::KeyRead) {
        ++inner_reads_;
        if (auto it = typed_.find(inner_reads_); it != typed_.end()) h.push_key(it->second);
      }
      if (moment == Moment::Paused) {
        ++paused_waits_;
        // Shift alone, when nothing else is typed: a wait for a key returns.
        const auto it = typed_paused_.find(paused_waits_);
        h.push(it != typed_paused_.end() ? contract::KeyEvent::keystroke(it->second)
                                         : contract::KeyEvent{contract::KeyEvent::Kind::Shift, {}});
      }
    });
    watch_.emplace(*headless_, recording);
    display_.emplace(*watch_);
    display_->switch_to_graphics();
  }
  // The key strings of `n` reads, and the headless clock (ms) at each.
  std::vector<std::string> read(int n, std::vector<long long>* at = nullptr) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
      keys.push_back(display_->read_key());
      if (at != nullptr) at->push_back(ms(headless_->now()));
    }
    return keys;
  }

  std::map<int, std::string> typed_;
  std::map<int, std::string> typed_paused_;
  int inner_reads_ = 0;
  int paused_waits_ = 0;
  std::optional<backends::headless::HeadlessPlatform> headless_;
  std::optional<WatchPlatform> watch_;
  std::optional<display::Display> display_;
};

const std::string kRecording =
    "murgolax-recording 1 t\n@0 idle*4 @100 a\n@250 b\n@250 idle*2\nend reads=8 ms=450\n";

TEST_F(WatchTest, ReadsGetTheRecordedKeysAtTheRecordedTimes) {
  watch(kRecording);
  std::vector<long long> at;
  EXPECT_EQ(read(8, &at), (std::vector<std::string>{"", "", "", "", "a", "b", "", ""}));
  // An idle run's reads are spread up to the time after it.
  EXPECT_EQ(at, (std::vector<long long>{0, 25, 50, 75, 100, 250, 250, 350}));
  EXPECT_EQ(display_->keyboard().waiting(), 0U);
}

TEST_F(WatchTest, ReadsWithoutTimesGoAtAFixedPace) {
  watch("idle*3 x shot:ignored.png y");
  std::vector<long long> at;
  EXPECT_EQ(read(5, &at), (std::vector<std::string>{"", "", "", "x", "y"}));
  EXPECT_EQ(at, (std::vector<long long>{20, 40, 60, 80, 100}));
}

TEST_F(WatchTest, TypedKeysSteerTheWatchAndNeverReachTheProgram) {
  // '+' at the first read: 2x, the idle reads 12.5 ms apart. The two '-'
  // come while the watch waits for "a": 1x from 37.5 ms (recorded 75), 1/2x
  // from 50 ms (recorded 87.5), so "a" comes at 75 ms and the 150 recorded
  // ms to "b" take 300.
  typed_ = {{1, "+"}, {5, "-"}, {6, "-"}, {7, "q"}};
  watch(kRecording);
  std::vector<long long> at;
  EXPECT_EQ(read(6, &at), (std::vector<std::string>{"", "", "", "", "a", "b"}));
  EXPECT_EQ(at, (std::vector<long long>{0, 12, 25, 37, 75, 375}));
  EXPECT_EQ(watch_->speed_halves(), 1);
  typed_[8] = "-";
  read(1);
  EXPECT_EQ(watch_->speed_halves(), 1) << "1/2x at least";
}

TEST_F(WatchTest, SpacePausesTheWatchUntilTheNextSpace) {
  // The space comes at once in the second read's wait (0 ms, recorded 0),
  // which then runs on to 25 ms on the window's clock with the watch clock
  // standing still.
  typed_ = {{2, " "}};
  typed_paused_ = {{1, "a"}, {2, "+"}, {3, "+"}, {4, "+"}, {5, "+"}, {6, " "}};
  watch(kRecording);
  std::vector<long long> at;
  EXPECT_EQ(read(5, &at), (std::vector<std::string>{"", "", "", "", "a"}));
  EXPECT_EQ(paused_waits_, 6) << "the pause lasted until the second space";
  EXPECT_FALSE(watch_->paused());
  EXPECT_EQ(watch_->speed_halves(), 16) << "'+' works while paused, up to 8x";
  EXPECT_EQ(at[4], 25 + 100 / 8) << "recorded 100 ms at 8x from the end of the pause";
}

TEST_F(WatchTest, TheProgramsClockRunsAtTheWatchingSpeed) {
  typed_ = {{1, "+"}, {2, "+"}};
  watch(kRecording);
  read(2);
  const Nanos start = headless_->now();
  display_->delay_loop(100'000);  // 1 s of delay loop
  EXPECT_EQ(ms(headless_->now() - start), 250) << "at 4x";
}

// At 8x the recorded times are no multiples of the real clock's steps: each
// read still comes once the watch clock has reached it.
TEST_F(WatchTest, TimesThatFallBetweenRealClockStepsAreReached) {
  typed_ = {{1, "+"}, {2, "+"}, {3, "+"}};
  watch("@0 idle*3 @1 idle*3 @2 idle*7 @3 a\n");
  std::vector<std::string> want(13, "");
  want.push_back("a");
  EXPECT_EQ(read(14), want);
  EXPECT_EQ(watch_->speed_halves(), 16);
  display_->delay_loop(7);  // 70 us of delay loop at 8x: 8.75 us real
  EXPECT_EQ(ms(headless_->now()), 0);
}

TEST_F(WatchTest, EscapeEndsTheWatchAtOnce) {
  typed_ = {{3, "\x1b"}};
  watch(kRecording);
  read(2);
  EXPECT_THROW(display_->read_key(), contract::QuitRequested);
  watch_->close();
  EXPECT_TRUE(headless_->closed());
  EXPECT_EQ(paused_waits_, 0) << "nothing held after Escape";
}

TEST_F(WatchTest, TheEndHoldsTheLastPictureUntilAKey) {
  typed_paused_ = {{3, "z"}};
  watch(kRecording);
  read(8);
  EXPECT_THROW(display_->read_key(), contract::QuitRequested) << "the recording is used up";
  EXPECT_EQ(paused_waits_, 3) << "held until the key";
  watch_->close();
  EXPECT_TRUE(headless_->closed());
  EXPECT_EQ(paused_waits_, 3) << "close holds nothing more";
}

TEST_F(WatchTest, TheProgramEndingHoldsTheLastPictureUntilAKey) {
  typed_paused_ = {{2, "+"}};
  watch(kRecording);
  read(3);
  watch_->close();  // the program ended
  EXPECT_EQ(paused_waits_, 2) << "Shift alone is no key, '+' is one";
  EXPECT_TRUE(headless_->closed());
}

TEST(Watch, ABadRecordingIsRefusedBeforeItPlays) {
  backends::headless::HeadlessPlatform headless;
  EXPECT_THROW(WatchPlatform(headless, "murgolax-recording 1 x\nidle ab\n"), input::ScriptError);
}

}  // namespace
}  // namespace replay

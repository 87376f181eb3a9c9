// Each player's held battle key repeats on its own, on a clock, without a
// window: timelines of presses and releases against the keys they yield.
#include "input/key_repeat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using contract::Nanos;
using contract::Player;
using input::KeyRepeat;
using input::TimedKey;

// Plays timelines of presses, releases, focus losses and pause keys into a KeyRepeat on a made-up
// clock and compares the keys it hands out with a table of times. The step builders fill the
// table, play feeds one timeline to a fresh KeyRepeat, and expected turns the wanted pairs into
// the same type so that the lists compare directly. Steps have to stand in time order, because
// play takes the repeats due up to a step before it applies it. Two more tests drive KeyRepeat by
// hand, for next_due and for a long gap.
Nanos ms(long long n) {
  return Nanos(n * 1'000'000);
}

// 100 ms to the first repeat, then one every 20 ms.
constexpr input::RepeatTiming kTiming{Nanos(100'000'000), Nanos(20'000'000)};

struct Step {
  enum Kind { Press, Release, FocusLost, PauseKey } kind;
  long long at_ms;
  int source = 0;
  Player player = Player::One;
  const char* key = "";
};
Step press(long long at, int source, Player player, const char* key) {
  return {Step::Press, at, source, player, key};
}
Step release(long long at, int source) {
  return {Step::Release, at, source};
}
Step focus_lost(long long at) {
  return {Step::FocusLost, at};
}
Step pause_key(long long at) {
  return {Step::PauseKey, at};
}

struct Timeline {
  const char* name;
  KeyRepeat::Mode mode;
  std::vector<Step> steps;
  // Lies past the last step, so that a repeat wrongly going on after a release is caught: a key
  // let go at 190 would show up again at 200, before the end at 400.
  long long end_ms;
  std::vector<std::pair<long long, std::string>> want;  // (ms, key)
};

// Plays the timeline, taking the due repeats before each step and at the
// end; with `every_ms` also once every millisecond in between, which must
// change nothing.
std::vector<TimedKey> play(const Timeline& t, bool every_ms) {
  KeyRepeat repeat(kTiming, t.mode);
  std::vector<TimedKey> out;
  long long clock = 0;
  auto advance = [&](long long to) {
    if (every_ms) {
      for (; clock < to; ++clock) repeat.take_due(ms(clock), out);
    }
    clock = to;
    repeat.take_due(ms(to), out);
  };
  for (const Step& s : t.steps) {
    // Repeats due up to and including the step's time come out before the step applies, so a key
    // released at 200 still gives its repeat at 200.
    advance(s.at_ms);
    switch (s.kind) {
      case Step::Press: repeat.press(s.source, s.player, s.key, ms(s.at_ms)); break;
      case Step::Release: repeat.release(s.source, ms(s.at_ms)); break;
      case Step::FocusLost: repeat.release_all(); break;
      // Unlike a release, this leaves the key down but silent until it is pressed anew; the
      // timelines expect no repeat from it even when a later key is let go.
      case Step::PauseKey: repeat.stop_repeats(); break;
    }
  }
  advance(t.end_ms);
  return out;
}

std::vector<TimedKey> expected(const Timeline& t) {
  std::vector<TimedKey> want;
  for (const auto& [at, key] : t.want) want.push_back({ms(at), key});
  return want;
}

std::string show(const std::vector<TimedKey>& keys) {
  std::string text;
  for (const TimedKey& k : keys) {
    text += "'" + k.key + "'@" + std::to_string(k.time.count() / 1'000'000) + " ";
  }
  return text;
}

constexpr auto kPerPlayer = KeyRepeat::Mode::PerPlayer;
constexpr auto kSingle = KeyRepeat::Mode::SingleKey;
// Source numbers of the keys: as a platform would pick them.
constexpr int kComma = 1, kPeriod = 2, kSpace = 3, kPad4 = 4, kPad6 = 5;

const std::vector<Timeline> kTimelines = {
    {"one player holds a key",
     kPerPlayer,
     {press(0, kPeriod, Player::One, "."), release(190, kPeriod)},
     400,
     {{100, "."}, {120, "."}, {140, "."}, {160, "."}, {180, "."}}},
    {"both players hold their keys at once",
     kPerPlayer,
     {press(0, kPeriod, Player::One, "."), press(50, kPad6, Player::Two, "6"),
      release(205, kPeriod), release(245, kPad6)},
     400,
     {{100, "."},
      {120, "."},
      {140, "."},
      {150, "6"},
      {160, "."},
      {170, "6"},
      {180, "."},
      {190, "6"},
      {200, "."},
      {210, "6"},
      {230, "6"}}},
    {"equal times: player 1 first",
     kPerPlayer,
     {press(0, kSpace, Player::One, " "), press(0, kPad4, Player::Two, "4"), release(125, kSpace),
      release(125, kPad4)},
     300,
     {{100, " "}, {100, "4"}, {120, " "}, {120, "4"}}},
    {"one player's left then right, overlapping: the later one repeats, then the earlier again",
     kPerPlayer,
     {press(0, kComma, Player::One, ","), press(130, kPeriod, Player::One, "."),
      release(260, kPeriod), release(310, kComma)},
     500,
     {{100, ","}, {120, ","}, {230, "."}, {250, "."}, {280, ","}, {300, ","}}},
    {"the earlier key held again after a short tap waits for its own delay",
     kPerPlayer,
     {press(0, kComma, Player::One, ","), press(20, kPeriod, Player::One, "."),
      release(30, kPeriod), release(130, kComma)},
     300,
     {{100, ","}, {120, ","}}},
    {"releasing the earlier key changes nothing for the one that repeats",
     kPerPlayer,
     {press(0, kComma, Player::One, ","), press(50, kPeriod, Player::One, "."), release(90, kComma),
      release(175, kPeriod)},
     300,
     {{150, "."}, {170, "."}}},
    {"released during the delay: no repeat; pressed again: a new delay",
     kPerPlayer,
     {press(0, kComma, Player::One, "<"), release(60, kComma), press(80, kComma, Player::One, "<"),
      release(199, kComma)},
     400,
     {{180, "<"}}},
    {"focus lost: every held key stops, later key ups change nothing",
     kPerPlayer,
     {press(0, kComma, Player::One, ","), press(10, kPad4, Player::Two, "4"), focus_lost(135),
      release(300, kComma), release(300, kPad4)},
     500,
     {{100, ","}, {110, "4"}, {120, ","}, {130, "4"}}},
    {"the pause key ends both players' repeats; a key held through it repeats once pressed anew",
     kPerPlayer,
     {press(0, kPeriod, Player::One, "."), press(10, kPad6, Player::Two, "6"), pause_key(135),
      press(200, kPeriod, Player::One, "."), release(350, kPeriod)},
     500,
     {{100, "."}, {110, "6"}, {120, "."}, {130, "6"}, {300, "."}, {320, "."}, {340, "."}}},
    {"a key held through the pause stays silent when a later key is let go",
     kPerPlayer,
     {press(0, kComma, Player::One, ","), pause_key(50), press(60, kPeriod, Player::One, "."),
      release(200, kPeriod)},
     400,
     {{160, "."}, {180, "."}, {200, "."}}},
    {"a release of a key never pressed does nothing",
     kPerPlayer,
     {release(10, kComma), release(200, kSpace)},
     300,
     {}},
    {"single key: the second player's key stops the first one's, as on a PC keyboard",
     kSingle,
     {press(0, kPeriod, Player::One, "."), press(130, kPad6, Player::Two, "6"), release(260, kPad6),
      release(290, kPeriod)},
     400,
     {{100, "."}, {120, "."}, {230, "6"}, {250, "6"}, {280, "."}}},
};

TEST(KeyRepeatTest, TimelinesGiveTheirKeysAtTheirTimes) {
  for (const Timeline& t : kTimelines) {
    SCOPED_TRACE(t.name);
    const std::vector<TimedKey> want = expected(t);
    const std::vector<TimedKey> at_steps = play(t, false);
    EXPECT_EQ(at_steps, want) << "got " << show(at_steps) << "\nwant " << show(want);
    // Taking repeats often or seldom has to give the same list, since a key carries the time it
    // fell due, not the time of the call.
    const std::vector<TimedKey> every_ms = play(t, true);
    EXPECT_EQ(every_ms, want) << "got " << show(every_ms) << "\nwant " << show(want);
  }
}

TEST(KeyRepeatTest, NextDueIsWhenTheNextRepeatComes) {
  KeyRepeat repeat(kTiming);
  EXPECT_EQ(repeat.next_due(), contract::kForever);
  repeat.press(kPeriod, Player::One, ".", ms(0));
  repeat.press(kPad6, Player::Two, "6", ms(30));
  EXPECT_EQ(repeat.next_due(), ms(100));
  std::vector<TimedKey> out;
  repeat.take_due(ms(99), out);
  EXPECT_TRUE(out.empty());
  repeat.take_due(repeat.next_due(), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(repeat.next_due(), ms(120));
  repeat.take_due(ms(125), out);
  EXPECT_EQ(repeat.next_due(), ms(130));
  repeat.release(kPeriod, ms(126));
  repeat.release(kPad6, ms(126));
  EXPECT_EQ(repeat.next_due(), contract::kForever);
  EXPECT_FALSE(repeat.holds(kPeriod));
}

TEST(KeyRepeatTest, AStallDeliversNoBurstOfOldRepeats) {
  KeyRepeat repeat(kTiming);
  repeat.press(kComma, Player::One, ",", ms(0));
  std::vector<TimedKey> out;
  repeat.take_due(ms(10'000), out);
  ASSERT_FALSE(out.empty());
  EXPECT_LE(out.size(), static_cast<std::size_t>(KeyRepeat::kMaxLate / kTiming.interval) + 1);
  EXPECT_GE(out.front().time, ms(10'000) - KeyRepeat::kMaxLate);
  EXPECT_EQ(out.back().time, ms(10'000));
  EXPECT_EQ(repeat.next_due(), ms(10'020));
}

}  // namespace

namespace {

// The keyboards' rule: which keystrokes are held for their player.
TEST(KeyRepeatTest, KeystrokesOfBattleKeysAreHeldForTheirPlayers) {
  KeyRepeat repeat(kTiming);
  int source = 0;
  for (const char* key : {",", "6", "a", "q", ""})
    repeat.keystroke(++source, {contract::KeyEvent::Kind::Key, key}, ms(0));
  repeat.keystroke(++source, {contract::KeyEvent::Kind::Lock, ","}, ms(0));
  EXPECT_TRUE(repeat.holds(1));
  EXPECT_TRUE(repeat.holds(2));
  for (int other = 3; other <= source; ++other) EXPECT_FALSE(repeat.holds(other)) << other;
  std::vector<TimedKey> due;
  repeat.take_due(ms(100), due);
  EXPECT_EQ(show(due), "','@100 '6'@100 ");
  // The pause key ends every repeat; the keys stay held until let go.
  repeat.keystroke(99, {contract::KeyEvent::Kind::Pause, ""}, ms(110));
  EXPECT_EQ(repeat.next_due(), contract::kForever);
  EXPECT_TRUE(repeat.holds(1));
}

}  // namespace

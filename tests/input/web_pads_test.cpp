// The page's pads: readings of the Gamepad API into keystrokes, as the
// window's pads give them (input::Pads), and which player each pad drives.
#include "backends/web/web_pads.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using backends::web::PadReading;
using contract::Nanos;
using contract::Player;

PadReading pad(int index, std::initializer_list<int> buttons = {}, double stick = 0,
               double trigger = 0) {
  PadReading r{index};
  for (int b : buttons) r.pressed |= std::uint32_t{1} << b;
  r.stick = static_cast<int>(stick * 32767);
  r.trigger = static_cast<int>(trigger * 32767);
  return r;
}

std::string keys_of(const std::vector<contract::KeyEvent>& events) {
  std::string out;
  for (const contract::KeyEvent& e : events) out += e.key;
  return out;
}

// Recorded readings of player 1's pad and the keystrokes each gives: the
// window's thresholds, a held control's key once (then the repeat's), one
// keystroke per menu press.
TEST(WebPads, ReadingsGiveTheWindowsKeystrokes) {
  struct Step {
    PadReading reading;
    std::string keys;
    bool repeats;  // a battle key is held after it
  };
  const Step steps[] = {
      {pad(0), "", false},
      {pad(0, {}, -0.3), "", false},
      {pad(0, {}, -0.6), ",", true},
      {pad(0, {}, -0.4), "", true},  // within the push, outside the let-go
      {pad(0, {}, -0.3), "", false},
      {pad(0, {}, 0.7), ".", true},
      {pad(0, {}, -0.7), ",", true},
      {pad(0), "", false},
      {pad(0, {}, 0, 0.5), "", false},
      {pad(0, {}, 0, 0.8), " ", true},
      {pad(0, {}, 0, 0.3), "", true},
      {pad(0, {}, 0, 0.2), "", false},
      {pad(0, {9}), "P", false},
      {pad(0, {9}), "", false},
      {pad(0), "", false},
      {pad(0, {14, 0}), ", ", true},
      {pad(0, {15, 0}), ".", true},
      {pad(0, {8, 2, 3, 1, 4}), "QCYNI", false},
      {pad(0, {5, 6, 10, 11, 12, 13, 16}), "", false},  // buttons the game does not use
  };
  input::KeyRepeat repeats;
  backends::web::WebPads pads(repeats);
  long long ms = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "reading at " << ms << " ms");
    std::vector<contract::KeyEvent> out;
    pads.read({step.reading}, Nanos(ms * 1'000'000), out);
    EXPECT_EQ(keys_of(out), step.keys);
    EXPECT_EQ(repeats.next_due() != contract::kForever, step.repeats);
    ms += 10;
  }
}

// Pads plugged in and taken away: the first two drive players 1 and 2, a
// third waits; a pad that goes frees its player for the waiting one, and
// its held controls go up.
TEST(WebPads, EachPadDrivesTheFreePlayer) {
  input::KeyRepeat repeats;
  backends::web::WebPads pads(repeats);
  std::vector<contract::KeyEvent> out;
  pads.read({pad(0, {15})}, Nanos(0), out);
  EXPECT_EQ(pads.player_of(0), Player::One);
  pads.read({pad(0, {15}), pad(1), pad(2)}, Nanos(1), out);
  EXPECT_EQ(pads.player_of(1), Player::Two);
  EXPECT_EQ(pads.player_of(2), std::nullopt);
  // Pad 0 goes with its D-pad held; the waiting pad takes player 1 at
  // once, and its button down in the same reading fires.
  pads.read({pad(1), pad(2, {0})}, Nanos(2), out);
  EXPECT_EQ(pads.player_of(0), std::nullopt);
  EXPECT_EQ(pads.player_of(2), Player::One);
  EXPECT_EQ(keys_of(out), ". ");
  out.clear();
  pads.read({pad(2, {0}), pad(3, {2})}, Nanos(3), out);  // pad 1 gone, pad 3 takes player 2
  EXPECT_EQ(pads.player_of(3), Player::Two);
  EXPECT_EQ(keys_of(out), "C");
  // Player 2's pad gives player 2's keys; the pads' held keys repeat each
  // for its own player.
  pads.read({pad(2, {0}), pad(3, {14})}, Nanos(4), out);
  EXPECT_EQ(keys_of(out), "C4");
  std::vector<input::TimedKey> due;
  repeats.take_due(Nanos(4) + input::RepeatTiming{}.delay, due);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].key, " ");
  EXPECT_EQ(due[1].key, "4");
  pads.read({}, Nanos(5), out);
  EXPECT_TRUE(pads.empty());
  EXPECT_EQ(repeats.next_due(), contract::kForever);
}

}  // namespace

// The window's keyboard with the platform's own repeats, fed synthetic SDL
// events: which keys it holds for repeating, which desktop repeats it drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sdl/sdl_keyboard.h"
#include "input/key_repeat.h"
#include "tests/support/battle_key_cases.h"
#include "tests/support/sdl_events.h"

namespace {

using backends::sdl::KeyAction;
using contract::Nanos;

using namespace test_support::sdl_events;

Nanos ms(long long n) {
  return Nanos(n * 1'000'000);
}

struct Fixture {
  explicit Fixture(bool classic = false, const input::KeyBindings& keys = {})
      : repeats({ms(100), ms(20)}), keyboard(repeats, classic, keys) {}
  // Feeds `events` at `t` as one batch; returns the keystrokes.
  std::string feed(std::vector<SDL_Event> events, long long t) {
    std::vector<KeyAction> out;
    for (const SDL_Event& e : events) keyboard.feed(e, ms(t), out);
    keyboard.end_batch(out);
    std::string keys;
    for (const KeyAction& a : out) keys += a.event.key.empty() ? "_" : a.event.key;
    return keys;
  }
  std::string repeats_until(long long t) {
    std::vector<input::TimedKey> due;
    repeats.take_due(ms(t), due);
    std::string keys;
    for (const auto& k : due) keys += k.key;
    return keys;
  }
  input::KeyRepeat repeats;
  backends::sdl::SdlKeyboard keyboard;
};

constexpr SDL_Scancode kComma = SDL_SCANCODE_COMMA;
constexpr SDL_Scancode kKp6 = SDL_SCANCODE_KP_6;

TEST(HeldKeysTest, ABattleKeyIsHeldAndTheDesktopsRepeatsOfItAreDropped) {
  Fixture f;
  EXPECT_EQ(f.feed({down(kComma, SDLK_COMMA, KMOD_SHIFT), text("<")}, 0), "<");
  EXPECT_TRUE(f.repeats.holds(kComma));
  EXPECT_EQ(f.feed({repeat(kComma, SDLK_COMMA, KMOD_SHIFT), text("<")}, 60), "");
  // The platform repeats what the press gave.
  EXPECT_EQ(f.repeats_until(145), "<<<");
  EXPECT_EQ(f.feed({up(kComma, SDLK_COMMA)}, 150), "");
  EXPECT_FALSE(f.repeats.holds(kComma));
  EXPECT_EQ(f.repeats_until(1000), "");
}

TEST(HeldKeysTest, KeypadKeysWithoutTextAreHeldForTheSecondPlayer) {
  Fixture f;
  // The text of one key, then the next key's down before its text: each
  // keystroke belongs to its own key.
  EXPECT_EQ(
      f.feed({down(kComma, SDLK_COMMA), text(","), down(kKp6, SDLK_KP_6, KMOD_NUM), text("6")}, 0),
      ",6");
  EXPECT_TRUE(f.repeats.holds(kComma));
  EXPECT_TRUE(f.repeats.holds(kKp6));
  // Num Lock off: the keypad key is a cursor key, no battle key.
  EXPECT_EQ(f.feed({up(kKp6, SDLK_KP_6), down(kKp6, SDLK_KP_6)}, 10), std::string("\0M", 2));
  EXPECT_FALSE(f.repeats.holds(kKp6));
}

TEST(HeldKeysTest, ExactlyTheBattleKeysAreHeldEachForItsPlayer) {
  // Each one-character key typed on a key, with a battle key of player 1
  // held on another: a key of player 2 repeats beside it, a key of player 1
  // takes over its repeat, any other key is not held.
  for (const test_support::BattleKeyCase& c : test_support::battle_key_cases()) {
    if (c.key.size() != 1 || c.key[0] < ' ') continue;
    Fixture f;
    f.feed({down(kComma, SDLK_COMMA), text(","), down(SDL_SCANCODE_A, SDLK_a), text(c.key.c_str())},
           0);
    EXPECT_EQ(f.repeats.holds(SDL_SCANCODE_A), c.player.has_value()) << '"' << c.key << '"';
    const std::string want = !c.player                           ? ","
                             : c.player == contract::Player::One ? c.key
                                                                 : "," + c.key;
    EXPECT_EQ(f.repeats_until(100), want) << '"' << c.key << '"';
  }
}

TEST(HeldKeysTest, OtherKeysKeepTheDesktopsRepeat) {
  Fixture f;
  EXPECT_EQ(f.feed({down(SDL_SCANCODE_Q, SDLK_q), text("q")}, 0), "q");
  EXPECT_EQ(f.feed({repeat(SDL_SCANCODE_Q, SDLK_q), text("q")}, 500), "q");
  EXPECT_FALSE(f.repeats.holds(SDL_SCANCODE_Q));
  EXPECT_EQ(f.repeats.next_due(), contract::kForever);
}

TEST(HeldKeysTest, FocusLossReleasesEveryHeldKey) {
  Fixture f;
  f.feed({down(kComma, SDLK_COMMA), text(","), down(SDL_SCANCODE_6, SDLK_6), text("6")}, 0);
  std::vector<KeyAction> out;
  f.keyboard.feed(focus_lost(), ms(50), out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(f.repeats.holds(kComma));
  EXPECT_FALSE(f.repeats.holds(SDL_SCANCODE_6));
  EXPECT_EQ(f.repeats_until(1000), "");
}

TEST(HeldKeysTest, ThePauseKeyEndsTheRepeatOfAKeyHeldThroughIt) {
  Fixture f;
  f.feed({down(kComma, SDLK_COMMA), text(","), down(kKp6, SDLK_KP_6, KMOD_NUM), text("6")}, 0);
  EXPECT_EQ(f.repeats_until(125), ",6,6");
  f.feed({down(SDL_SCANCODE_PAUSE, SDLK_PAUSE), up(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, 130);
  // Nothing repeats to end the pause; both keys are still held.
  EXPECT_EQ(f.repeats_until(1000), "");
  EXPECT_TRUE(f.repeats.holds(kComma));
  // Pressed anew (the key that ends the pause), a key repeats again.
  EXPECT_EQ(f.feed({down(kComma, SDLK_COMMA), text(",")}, 1000), ",");
  EXPECT_EQ(f.repeats_until(1125), ",,");
}

TEST(HeldKeysTest, ClassicRepeatLeavesEveryRepeatToTheDesktop) {
  Fixture f(true);
  EXPECT_EQ(f.feed({down(kComma, SDLK_COMMA), text(",")}, 0), ",");
  EXPECT_EQ(f.feed({repeat(kComma, SDLK_COMMA), text(",")}, 500), ",");
  EXPECT_FALSE(f.repeats.holds(kComma));
}

// A player's own key reaches the game as the key it stands for, and is held
// and repeated as that key for its player; the desktop's repeats of it are
// dropped. With classic repeat it is only made the game's key.
TEST(HeldKeysTest, APlayersOwnKeyIsTheKeyItStandsForHeldForItsPlayer) {
  input::KeyBindings keys(input::KeySet::Letters);
  ASSERT_EQ(keys.bind(contract::Player::One, contract::TankAction::Left, "j"), "");
  Fixture f(false, keys);
  constexpr SDL_Scancode kJ = SDL_SCANCODE_J;
  constexpr SDL_Scancode kA = SDL_SCANCODE_A;
  EXPECT_EQ(f.feed({down(kJ, SDLK_j), text("j"), down(kA, SDLK_a, KMOD_SHIFT), text("A")}, 0),
            ",4");
  EXPECT_TRUE(f.repeats.holds(kJ));
  EXPECT_TRUE(f.repeats.holds(kA));
  EXPECT_EQ(f.feed({repeat(kJ, SDLK_j), text("j")}, 60), "");
  EXPECT_EQ(f.repeats_until(125), ",4,4");
  EXPECT_EQ(f.feed({up(kJ, SDLK_j), up(kA, SDLK_a)}, 130), "");
  EXPECT_EQ(f.repeats_until(1000), "");
  // The game's own keys still work; keys bound to nothing are as they were.
  EXPECT_EQ(f.feed({down(kComma, SDLK_COMMA), text(","), down(kKp6, SDLK_KP_6, KMOD_NUM), text("6"),
                    down(SDL_SCANCODE_K, SDLK_k), text("k")},
                   1000),
            ",6k");

  Fixture classic(true, keys);
  EXPECT_EQ(classic.feed({down(kJ, SDLK_j), text("j")}, 0), ",");
  EXPECT_FALSE(classic.repeats.holds(kJ));
}

}  // namespace

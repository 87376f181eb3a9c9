// Whose tank a key drives, what it becomes as the other player's key, and
// what the pads give: the controls table against the keys players type.
#include "contract/controls.h"

#include <gtest/gtest.h>

#include <string>

#include "contract/player_sink.h"
#include "input/key_repeat.h"
#include "tests/support/battle_key_cases.h"

namespace {

using contract::PadControl;
using contract::Player;
using contract::TankAction;

TEST(Controls, EachKeyBelongsToItsPlayer) {
  for (const test_support::BattleKeyCase& c : test_support::battle_key_cases()) {
    EXPECT_EQ(contract::battle_key_player(c.key), c.player) << '"' << c.key << '"';
    for (Player player : contract::kPlayers) {
      const std::size_t i = contract::index_of(player);
      EXPECT_EQ(contract::as_player_key(player, c.key), c.as_player[i])
          << '"' << c.key << "\" as player " << i + 1;
    }
  }
}

// Online each side, and a person against the computer, drives their own
// tank with either set of battle keys.
TEST(Controls, PlayerSinkHandsOnKeysAsItsPlayers) {
  struct Keys final : contract::InputSink {
    std::vector<contract::KeyEvent> got;
    void deliver(const contract::KeyEvent& e) override { got.push_back(e); }
  };
  for (const test_support::BattleKeyCase& c : test_support::battle_key_cases()) {
    for (std::optional<Player> player :
         {std::optional<Player>(), std::optional(Player::One), std::optional(Player::Two)}) {
      Keys keys;
      contract::PlayerSink sink(keys, player);
      sink.deliver(contract::KeyEvent::keystroke(c.key));
      sink.deliver({contract::KeyEvent::Kind::Lock, c.key});
      ASSERT_EQ(keys.got.size(), 2u);
      EXPECT_EQ(sink.delivered(), 2);
      const std::string& expected = player ? c.as_player[contract::index_of(*player)] : c.key;
      EXPECT_EQ(keys.got[0].key, expected)
          << '"' << c.key << "\" as player " << (player ? 1 + contract::index_of(*player) : 0);
      // Only keystrokes drive a tank: a lock key's key string passes as it is.
      EXPECT_EQ(keys.got[1].key, c.key);
    }
  }
}

TEST(Controls, EachPlayerHasOneKeyForEachAction) {
  for (Player player : contract::kPlayers) {
    for (TankAction action : {TankAction::Left, TankAction::Right, TankAction::Fire}) {
      const std::string key(contract::player_key(player, action));
      ASSERT_FALSE(key.empty());
      EXPECT_EQ(contract::battle_key_player(key), player) << key;
      EXPECT_EQ(contract::find_battle_key(key)->action, action) << key;
    }
  }
  EXPECT_EQ(contract::player_key(Player::One, TankAction::Left), ",");
  EXPECT_EQ(contract::player_key(Player::Two, TankAction::Fire), "0");
}

TEST(Controls, HeldPadControlsRepeatTheirPlayersKeysAndMenuButtonsNone) {
  // A pad's held controls give its player's battle keys; the repeat holds
  // them for that player and no other.
  for (Player player : contract::kPlayers) {
    input::KeyRepeat repeat({contract::Nanos(100), contract::Nanos(10'000'000)});
    int source = 0;
    for (const contract::PadBinding& b : contract::kPadBindings) {
      if (!b.action) continue;
      const contract::KeyString key(contract::player_key(player, *b.action));
      repeat.press(++source, *contract::battle_key_player(key), key, contract::Nanos(0));
    }
    std::vector<input::TimedKey> due;
    repeat.take_due(contract::Nanos(100), due);
    ASSERT_EQ(due.size(), 1u) << "one player's keys repeat as one";
    EXPECT_EQ(contract::battle_key_player(due[0].key), player);
  }
  std::string menu;
  for (const contract::PadBinding& b : contract::kPadBindings) {
    if (b.action) continue;
    EXPECT_EQ(contract::battle_key_player(b.key), std::nullopt) << b.key;
    menu += b.key;
  }
  EXPECT_EQ(menu, "PQCYNI");
}

// The stick and the trigger swept across their travel and back, one step at
// a time: each turns on past its "on" threshold and off only back past its
// "off" one, so that between the two it stays as it was.
TEST(Controls, AnalogueControlsSwitchWithHysteresis) {
  struct Step {
    int value;
    int stick;    // the side after this step
    bool pulled;  // the trigger after this step
  };
  const Step sweep[] = {
      {0, 0, false},      {11999, 0, false},   {14000, 0, false},   {15999, 0, false},
      {16000, 1, false},  {14000, 1, false},   {12000, 1, false},   {11999, 0, false},
      {14000, 0, false},  {-15999, 0, false},  {-16000, -1, false}, {-12000, -1, false},
      {-11999, 0, false}, {-16000, -1, false}, {16000, 1, false},   {23999, 1, false},
      {24000, 1, true},   {16000, 1, true},    {8001, 0, true},     {8000, 0, false},
      {16000, 1, false},  {23999, 1, false},   {32767, 1, true},    {-32768, -1, false},
  };
  int stick = 0;
  bool pulled = false;
  for (const Step& s : sweep) {
    stick = contract::stick_side(stick, s.value);
    pulled = contract::trigger_pulled(pulled, s.value);
    EXPECT_EQ(stick, s.stick) << "stick at " << s.value;
    EXPECT_EQ(pulled, s.pulled) << "trigger at " << s.value;
  }
}

}  // namespace

// The players' own keys: the settings text read and written back, its
// errors, and what a bound key reaches the game as.
#include "input/key_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using contract::KeyEvent;
using contract::Player;
using contract::TankAction;
using input::KeyBindings;

std::string game_key(const KeyBindings& b, const std::string& typed) {
  return b.translate(KeyEvent::keystroke(typed)).key;
}

TEST(KeyBindings, TheKeypadSetIsTheGamesOwnKeys) {
  const KeyBindings b;
  for (Player player : contract::kPlayers) {
    for (TankAction action : input::kActions)
      EXPECT_EQ(b.key(player, action), contract::player_key(player, action));
  }
  for (const contract::BattleKey& k : contract::kBattleKeys)
    EXPECT_EQ(game_key(b, std::string(k.key)), k.key);
  EXPECT_EQ(game_key(b, "a"), "a");
}

// What keys typed reach the game as, with the letters set and two keys of
// player 1 rebound: a bound key becomes its action's game key, in either
// case for a letter; the game's own keys still work unless bound to another
// action; every other event passes as it is.
TEST(KeyBindings, BoundKeysReachTheGameAsTheKeysTheyStandFor) {
  KeyBindings b(input::KeySet::Letters);
  ASSERT_EQ(b.bind(Player::One, TankAction::Left, "j"), "");
  ASSERT_EQ(b.bind(Player::One, TankAction::Fire, "6"), "");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a", "4"}, {"A", "4"}, {"d", "6"}, {"s", "0"}, {"S", "0"},  // player 2's letters
      {"j", ","}, {"J", ","},                                      // player 1's new left
      {"6", " "},                                                  // taken from player 2
      {"4", "4"}, {"0", "0"}, {",", ","}, {"<", "<"}, {".", "."},  // the game's own keys
      {" ", " "}, {"q", "q"}, {"x", "x"}, {"", ""}};
  for (const auto& [typed, reaches] : cases) EXPECT_EQ(game_key(b, typed), reaches) << typed;
  const KeyEvent lock{KeyEvent::Kind::Lock, "j"};
  EXPECT_EQ(b.translate(lock).key, "j");
  EXPECT_EQ(b.translate(lock).kind, KeyEvent::Kind::Lock);
}

TEST(KeyBindings, KeysThatCannotBeBoundAndKeysTakenAreRefused) {
  KeyBindings b;
  const KeyBindings before = b;
  EXPECT_EQ(b.bind(Player::Two, TankAction::Left, "p"), "that key is a menu key");
  EXPECT_EQ(b.bind(Player::Two, TankAction::Left, "N"), "that key is a menu key");
  EXPECT_EQ(b.bind(Player::Two, TankAction::Left, "\t"), "that key is not a key that can be bound");
  EXPECT_EQ(b.bind(Player::Two, TankAction::Left, std::string("\0;", 2)),
            "that key is not a key that can be bound");  // F1
  EXPECT_EQ(b.bind(Player::Two, TankAction::Left, "."), ". drives player 1's right already");
  EXPECT_EQ(b.bind(Player::One, TankAction::Right, " "), "space drives player 1's fire already");
  EXPECT_EQ(b, before);
  // Its own key again changes nothing either.
  EXPECT_EQ(b.bind(Player::One, TankAction::Right, "."), "");
  EXPECT_EQ(b, before);
}

TEST(KeyBindings, TheTextReadsBackAsTheBindings) {
  KeyBindings b(input::KeySet::Letters);
  ASSERT_EQ(b.bind(Player::One, TankAction::Left, std::string("\0K", 2)), "");
  ASSERT_EQ(b.bind(Player::One, TankAction::Right, "#"), "");
  ASSERT_EQ(b.bind(Player::One, TankAction::Fire, "="), "");
  EXPECT_EQ(b.text(),
            "set = letters\nplayer1.left = left\nplayer1.right = #\nplayer1.fire = =\n"
            "player2.left = a\nplayer2.right = d\nplayer2.fire = s\n");
  EXPECT_EQ(KeyBindings::parse(b.text()), b);
  EXPECT_EQ(KeyBindings::parse(KeyBindings().text()), KeyBindings());
  EXPECT_EQ(KeyBindings::parse(""), KeyBindings());
  // Comments, blanks, CR LF line ends and the keys' names in any order.
  const KeyBindings read = KeyBindings::parse(
      "# mine\r\n\r\n  set=letters  \r\n\tplayer2.fire = space\r\nplayer1.fire = S\r\n");
  EXPECT_EQ(read.key(Player::Two, TankAction::Fire), " ");
  EXPECT_EQ(read.key(Player::One, TankAction::Fire), "s");
  EXPECT_EQ(read.key(Player::Two, TankAction::Left), "a");
}

TEST(KeyBindings, ABadLineIsRefusedNamingIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"player1.left j", "line 1: \"player1.left j\" is not NAME = KEY"},
      {"\nplayer3.left = j",
       "line 2: unknown setting \"player3.left\" (set, player1.left, ... "
       "player2.fire)"},
      {"player1.left = jk", "line 1: \"jk\" is not a key"},
      {"player1.left =", "line 1: \"\" is not a key"},
      {"player1.left = \x01", "line 1: \"\\x01\" is not a key"},
      {"player1.left = \x1b[2J", "line 1: \"\\x1B[2J\" is not a key"},
      {"player1.left = q", "line 1: q is a menu key"},
      {"player1.left = j\nplayer1.left = k", "line 2: a second line for player1.left"},
      {"set = dvorak", "line 1: unknown set \"dvorak\" (keypad or letters)"},
      {"player1.left = j\nset = letters", "line 2: the set comes before the keys"},
      {"set = keypad\nset = letters", "line 2: a second set line"},
      // One key for two actions, named at the line that made it so.
      {"player1.fire = 4", "line 1: 4 drives player 2's left already"},
      {"player2.fire = j\n#\nplayer1.left = j", "line 3: j drives player 2's fire already"},
      {"set = letters\nplayer1.left = A", "line 2: a drives player 2's left already"},
  };
  for (const auto& [text, message] : cases) {
    try {
      KeyBindings::parse(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const input::BindingsError& e) {
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
  // Keys moved round within one text are fine: only the end counts.
  EXPECT_NO_THROW(KeyBindings::parse("player1.fire = 0\nplayer2.fire = space"));
  EXPECT_THROW(KeyBindings::parse(std::string(70000, '#')), input::BindingsError);
}

TEST(KeyBindings, EveryNamedKeyReadsBackAsItsName) {
  for (const input::KeyName& k : input::kKeyNames) {
    EXPECT_EQ(input::name_of_key(std::string(k.key)), k.name);
    EXPECT_EQ(input::key_of_name(k.name), std::string(k.key));
    EXPECT_EQ(input::refusal(std::string(k.key)), "") << k.name;
  }
}

}  // namespace

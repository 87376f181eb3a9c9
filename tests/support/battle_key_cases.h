#pragma once
// Every battle key and a choice of keys that are none, with the player whose
// tank answers to each and what each becomes as either player's key. The
// suites of the repeat, the window's keyboard and online play all check
// against this one table, so a key that one of them gives to the wrong
// player, or to none, shows in each.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "contract/controls.h"

namespace test_support {

struct BattleKeyCase {
  std::string key;
  std::optional<contract::Player> player;  // none: no tank answers to it
  std::array<std::string, 2> as_player;    // the key made player 1's, player 2's
};

inline std::vector<BattleKeyCase> battle_key_cases() {
  using namespace std::string_literals;
  using contract::Player;
  return {
      {",", Player::One, {",", "4"}},
      {"<", Player::One, {"<", "4"}},
      {".", Player::One, {".", "6"}},
      {">", Player::One, {">", "6"}},
      {" ", Player::One, {" ", "0"}},
      {"4", Player::Two, {",", "4"}},
      {"6", Player::Two, {".", "6"}},
      {"0", Player::Two, {" ", "0"}},
      // The neighbours of the battle keys, the menu keys, and the keypad
      // keys with Num Lock off: no tank's.
      {"", std::nullopt, {"", ""}},
      {"q", std::nullopt, {"q", "q"}},
      {"Q", std::nullopt, {"Q", "Q"}},
      {"5", std::nullopt, {"5", "5"}},
      {"8", std::nullopt, {"8", "8"}},
      {"2", std::nullopt, {"2", "2"}},
      {"m", std::nullopt, {"m", "m"}},
      {"/", std::nullopt, {"/", "/"}},
      {"P", std::nullopt, {"P", "P"}},
      {"\r", std::nullopt, {"\r", "\r"}},
      {"\0K"s, std::nullopt, {"\0K"s, "\0K"s}},
      {"\0M"s, std::nullopt, {"\0M"s, "\0M"s}},
      {"\0R"s, std::nullopt, {"\0R"s, "\0R"s}},
      {"\0,"s, std::nullopt, {"\0,"s, "\0,"s}},
      {"44", std::nullopt, {"44", "44"}},
      {", ", std::nullopt, {", ", ", "}},
  };
}

}  // namespace test_support

#pragma once
// Every battle key and a choice of keys that are none, with the player whose
// tank answers to each and what each becomes as either player's key. The
// suites of the repeat, the window's keyboard and online play all check
// against this one table, so a key that one of them gives to the wrong
// player, or to none, shows in each.

#include <array>
#include <string>
#include <vector>

namespace test_support {

struct BattleKeyCase {
  std::string key;
  int player;                            // -1: no tank answers to it
  std::array<std::string, 2> as_player;  // the key made player 1's, player 2's
};

inline std::vector<BattleKeyCase> battle_key_cases() {
  using namespace std::string_literals;
  return {
      {",", 0, {",", "4"}},
      {"<", 0, {"<", "4"}},
      {".", 0, {".", "6"}},
      {">", 0, {">", "6"}},
      {" ", 0, {" ", "0"}},
      {"4", 1, {",", "4"}},
      {"6", 1, {".", "6"}},
      {"0", 1, {" ", "0"}},
      // The neighbours of the battle keys, the menu keys, and the keypad
      // keys with Num Lock off: no tank's.
      {"", -1, {"", ""}},
      {"q", -1, {"q", "q"}},
      {"Q", -1, {"Q", "Q"}},
      {"5", -1, {"5", "5"}},
      {"8", -1, {"8", "8"}},
      {"2", -1, {"2", "2"}},
      {"m", -1, {"m", "m"}},
      {"/", -1, {"/", "/"}},
      {"P", -1, {"P", "P"}},
      {"\r", -1, {"\r", "\r"}},
      {"\0K"s, -1, {"\0K"s, "\0K"s}},
      {"\0M"s, -1, {"\0M"s, "\0M"s}},
      {"\0R"s, -1, {"\0R"s, "\0R"s}},
      {"\0,"s, -1, {"\0,"s, "\0,"s}},
      {"44", -1, {"44", "44"}},
      {", ", -1, {", ", ", "}},
  };
}

}  // namespace test_support

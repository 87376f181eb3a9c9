#pragma once
// The keys each tank answers to (from contract/controls.h), and the human's
// keys when the computer has the other tank: either set of battle keys
// drives the human's tank.

#include "contract/key_event.h"

namespace computer {

enum class Side { Top, Bottom };  // player 1's tank, player 2's tank

enum class Action { None, Left, Right, Fire };

// The key string that makes `side`'s tank do `action` ("" for None):
// ',' '.' and space for the top tank, keypad 4, 6 and 0 for the bottom one.
contract::KeyString key_for(Side side, Action action);

// `key` as a battle key of `side`: the other tank's keys become the same
// moves of `side`'s tank; every other key stays as it is.
contract::KeyString as_side_key(Side side, const contract::KeyString& key);

constexpr Side other(Side side) {
  return side == Side::Top ? Side::Bottom : Side::Top;
}

}  // namespace computer

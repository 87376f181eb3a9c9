#pragma once
// The keys each tank answers to (from contract/controls.h), as the
// computer's moves.

#include "contract/controls.h"
#include "contract/key_event.h"

namespace computer {

enum class Action { None, Left, Right, Fire };

// The key string that makes `player`'s tank do `action` ("" for None):
// ',' '.' and space for the top tank, keypad 4, 6 and 0 for the bottom one.
contract::KeyString key_for(contract::Player player, Action action);

}  // namespace computer

#pragma once
// The controls as the page's scripts take them: a JavaScript module written
// at build time from the game's tables (contract/controls.h,
// input/key_bindings.h), so that the touch controls and the key settings
// of the page never hold a copy of their own.
//
// The module sets one global, MurgolaxControlsTable, to a JSON object:
//   players      [{left, right, fire}, ...]: each player's battle keys, as
//                the touch controls give them
//   menuLetters  the letters the menus answer to (never a battle key)
//   actions      the settings' action names, in order
//   sets         {name: {"player1.left": key name, ...}}: the sets of keys
//                to start from, the first the default
//   keyNames     {KeyboardEvent.key: key name} for the keys without a
//                printable character that may be bound

#include <string>

namespace app {

std::string controls_table_js();

}  // namespace app

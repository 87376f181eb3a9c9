#pragma once
// The menu keys a screen takes, read off the screen as a player reads it:
// the title menu P, I and Q; a battle Q; on the status line, a round's
// result C, the quit prompt and the play-again prompt Y and N, the match's
// result any key; the quit confirmation Y and N; the instructions and the
// closing screen any key. The page's touch controls offer these.

#include <string>
#include <string_view>

#include "contract/screen.h"

namespace app {

// Menu letters, or "*" for any key.
std::string_view menu_keys_of(contract::ScreenView screen);

// The text of one row of the screen's text grid (rows and columns from 1),
// cells `column` to `column + length - 1`: the character whose glyph a cell
// shows in `colour` on colour 0, '?' for a cell that shows none.
std::string text_at(contract::ScreenView screen, int row, int column, int length, int colour);

}  // namespace app

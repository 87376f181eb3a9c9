#pragma once
// The menu keys a screen takes, read off the screen as a player reads it:
// the title menu P, I and Q; a battle Q; on the status line, a round's
// result C, the quit prompt and the play-again prompt Y and N, the match's
// result any key; the quit confirmation Y and N; the instructions and the
// closing screen any key. The page's touch controls offer these.

#include <string_view>

#include "contract/screen.h"

namespace app {

// Menu letters, or "*" for any key.
std::string_view menu_keys_of(contract::ScreenView screen);

}  // namespace app

#pragma once
// The game's fingerprint for online play (app/fingerprint.h) as the page
// makes it: the same scripts' screens, the game run on the headless
// platform inside the page, so that the page and the desktop pair only when
// they draw alike.

#include <cstdint>

namespace app {

std::uint64_t web_game_fingerprint();

}  // namespace app

#pragma once
// The game played online in its window (--host or --join): a line in the
// window while the host waits for the guest or the guest connects, then the
// game on the host or guest platform around `local`; when online play ends
// otherwise than by the program's own end, its reason in the window until a
// key is pressed.

#include "app/game_options.h"
#include "contract/platform.h"

namespace app {

// Returns the exit status: the program's own, 0 when the other player left
// or the window was closed, 1 when the games fell out of step or the host
// refused or could not be reached, 2 when the network cannot be used.
int play_online(platform::Platform& local, const GameOptions& options);

}  // namespace app

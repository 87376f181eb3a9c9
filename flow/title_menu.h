#pragma once
// The home screen: two tanks on a light-grey panel in a blue frame, the
// choices, and an endless beam-and-explosion animation that reads one key
// at the end of every cycle.

#include "battle/match_record.h"
#include "display/display.h"
#include "flow/program.h"

namespace flow {

// Starts `match` afresh at 0 and 0, draws the whole screen and animates until
// "P" (Battle), "I" (Instructions) or "Q" (QuitConfirmation), either case.
ScreenId title_menu(display::Display& d, MatchRecord& match);

}  // namespace flow

#pragma once
// The way out: the quit question, and the closing notice in a red frame
// after which the program ends.

#include "display/display.h"
#include "flow/program.h"

namespace flow {

// "Y" leads to ClosingScreen, "N" back to TitleMenu, either case.
ScreenId quit_confirmation(display::Display& d);

// Shows the notice, waits for any key and ends the program (throws
// display::ProgramEnd from Display::end_program).
[[noreturn]] void closing_screen(display::Display& d);

}  // namespace flow

// The game in its window with two SDL virtual gamepads attached, for
// measuring what attached pads cost an idle game:
//
//   bash bench/cpu_window.sh build/bench/murgolax-two-pads 10
#include <SDL2/SDL.h>

#include <iostream>

#include "backends/sdl/sdl_platform.h"
#include "display/display.h"
#include "display/errors.h"
#include "flow/program.h"
#include "tests/support/virtual_pad.h"

int main() {
  try {
    backends::sdl::SdlPlatform window;
    // The platform has started the game controllers: the pads are found at
    // its next reading, like pads plugged in.
    if (test_support::attach_virtual_pad() < 0 || test_support::attach_virtual_pad() < 0) {
      std::cerr << "murgolax-two-pads: cannot attach a virtual pad: " << SDL_GetError() << '\n';
      return 1;
    }
    display::Display display(window);
    try {
      flow::run_program(display);
    } catch (const display::ProgramEnd& end) {
      return end.status;
    } catch (const contract::QuitRequested&) {
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << "murgolax-two-pads: " << error.what() << '\n';
    return 1;
  }
}

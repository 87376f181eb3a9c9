// murgolax: the game in a window.
#include <exception>
#include <iostream>

#include "display/display.h"
#include "display/errors.h"
#include "flow/program.h"
#include "platform/sdl_platform.h"

int main() {
  try {
    platform::SdlPlatform window;
    display::Display display(window);
    try {
      flow::run_program(display);
    } catch (const display::ProgramEnd& end) {
      return end.status;
    } catch (const platform::QuitRequested&) {
      window.close();
      return 0;
    } catch (const display::Error& error) {
      window.close();
      std::cerr << error.what() << '\n';
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << "murgolax: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

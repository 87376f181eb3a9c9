// murgolax: the game in a window.
#include <exception>
#include <iostream>
#include <variant>

#include "app/game_options.h"
#include "app/window_options.h"
#include "display/display.h"
#include "display/errors.h"
#include "flow/program.h"
#include "platform/sdl_platform.h"

int main(int argc, char** argv) {
  const app::ParseResult parsed = app::parse_game_options(argc, argv);
  if (const auto* finish = std::get_if<app::Finish>(&parsed)) {
    (finish->status == 0 ? std::cout : std::cerr) << finish->text;
    return finish->status;
  }
  const app::GameOptions& options = std::get<app::GameOptions>(parsed);
  try {
    platform::SdlPlatform window(app::window_options(options));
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

// murgolax: the game in a window.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "app/game_options.h"
#include "app/online_play.h"
#include "app/window_options.h"
#include "backends/sdl/sdl_platform.h"
#include "display/display.h"
#include "display/errors.h"
#include "flow/program.h"
#include "replay/recorder.h"
#include "replay/script_file.h"
#include "replay/watch.h"

int main(int argc, char** argv) {
  const app::ParseResult parsed = app::parse_game_options(argc, argv);
  if (const auto* finish = std::get_if<app::Finish>(&parsed)) {
    (finish->status == 0 ? std::cout : std::cerr) << finish->text;
    return finish->status;
  }
  const app::GameOptions& options = std::get<app::GameOptions>(parsed);

  // The files of --watch and --record are read, checked and created before
  // any window opens.
  std::string watched;
  std::optional<replay::Recorder> recorder;
  try {
    if (options.watch) {
      watched = replay::read_script_file(*options.watch);
      try {
        if (const auto cut = replay::check_script(watched).cut_line) {
          std::cerr << "murgolax: warning: " << *options.watch << ": " << replay::cut_warning(*cut)
                    << '\n';
        }
      } catch (const replay::ScriptError& error) {
        throw replay::ScriptError(*options.watch + ": " + error.what());
      }
    }
    if (options.record) recorder.emplace(*options.record);
  } catch (const std::exception& error) {
    std::cerr << "murgolax: " << error.what() << '\n';
    return 2;
  }

  // A recording that could not be written all through makes the run a failure.
  const auto ended = [&](int status) {
    if (!recorder || recorder->failure().empty()) return status;
    std::cerr << "murgolax: " << recorder->failure() << '\n';
    return 1;
  };
  try {
    platform::SdlPlatform window(app::window_options(options));
    std::optional<replay::WatchPlatform> watch;
    platform::Platform* top = &window;
    if (recorder) top = &recorder->around(window);
    if (options.watch) top = &watch.emplace(window, std::move(watched));
    if (options.host || options.join) return ended(app::play_online(*top, options));
    display::Display display(*top);
    try {
      flow::run_program(display);
    } catch (const display::ProgramEnd& end) {
      return ended(end.status);
    } catch (const platform::QuitRequested&) {
      top->close();
      return ended(0);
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

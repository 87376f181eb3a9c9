// murgolax: the game in a window.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <variant>

#include "app/exit.h"
#include "app/game_options.h"
#include "app/game_stack.h"
#include "app/keys_file.h"
#include "app/window_options.h"
#include "backends/sdl/sdl_platform.h"
#include "cli/finish.h"
#include "contract/shown_text.h"
#include "flow/program.h"
#include "os/output_file.h"

namespace {

constexpr const char* kName = "murgolax";

void run_game(display::Display& display) {
  flow::run_program(display);
}

}  // namespace

int main(int argc, char** argv) {
  const app::ParseResult parsed = app::parse_game_options(argc, argv);
  if (const auto* finish = std::get_if<cli::Finish>(&parsed)) return cli::finish(*finish, kName);
  const app::GameOptions& options = std::get<app::GameOptions>(parsed);

  // A recording's reader that goes away stops the recording, not the game;
  // a FIFO that nobody reads yet is announced before its open waits. A quit
  // signal ends the game with status 0 from here on, while a file waits for
  // its reader too; the window takes the signals over while it is open.
  os::ignore_broken_pipes();
  os::remove_temporaries_on_signal(0);
  os::on_reader_wait([](const std::string& path) {
    std::cerr << kName << ": waiting for a reader on " << contract::shown_path(path) << '\n';
  });
  app::GameFiles files;
  backends::sdl::WindowOptions window_options = app::window_options(options);
  try {
    window_options.keys = app::read_keys_file(
        options.keys_config,
        app::default_keys_file(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
    files = app::open_game_files(options);
  } catch (const std::exception& error) {
    return app::report({2, error.what()}, kName);
  }
  try {
    backends::sdl::SdlPlatform window(window_options);
    if (options.computer.plays()) {
      const std::string title = "MURGOLAX: " + options.computer.description();
      SDL_SetWindowTitle(window.window(), title.c_str());
    }
    // Without --seed, another opponent every time.
    const std::uint64_t seed =
        (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    return app::play(window, options, std::move(files), run_game, seed);
  } catch (...) {
    return app::report(app::exit_of(std::current_exception()), kName);
  }
}

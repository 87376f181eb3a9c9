#pragma once
// The game's command line: options a user sets in a desktop entry or an
// alias. Parsing never touches the display; what the options do is up to
// main and the platforms.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/computer_options.h"

namespace app {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

inline constexpr std::uint16_t kDefaultPort = 47470;

struct GameOptions {
  bool fullscreen = false;
  std::optional<WindowSize> window;     // the first window size
  bool classic_repeat = false;          // a PC keyboard's single-key repeat
  std::optional<std::string> record;    // write every key read to this file
  std::optional<std::string> watch;     // play this recording in the window
  std::optional<std::uint16_t> host;    // wait for a guest on this UDP port
  std::optional<std::string> join;      // HOST or HOST:PORT of a host
  std::optional<std::string> spectate;  // HOST or HOST:PORT of a host to watch
  std::optional<std::string> bind;      // the address the host listens on
  ComputerChoice computer;              // --computer, --computer-side, --demo, --seed
};

// What the command line asks for: run the game, or print a text and exit
// with a status (help and version: stdout, 0; an error: stderr, 2).
struct Finish {
  int status = 0;
  std::string text;
};
using ParseResult = std::variant<GameOptions, Finish>;

ParseResult parse_game_options(int argc, const char* const* argv);

// The --help text.
const char* game_usage();

}  // namespace app

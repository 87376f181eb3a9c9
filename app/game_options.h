#pragma once
// The game's command line: options a user sets in a desktop entry or an
// alias, from one table (see cli/command_line.h). Parsing never touches the
// display; what the options do is up to main and the platforms.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/choice/computer_choice.h"
#include "cli/command_line.h"

namespace app {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

inline constexpr std::uint16_t kDefaultPort = 47470;

// HOST, HOST:PORT, and either with #FINGERPRINT, the fingerprint of the
// host's key that its join line shows.
struct Address {
  std::string host;
  std::uint16_t port = kDefaultPort;
  std::optional<std::string> key;  // as net::read_key_fingerprint() gives it
  bool operator==(const Address&) const = default;
};

struct GameOptions {
  bool fullscreen = false;
  std::optional<WindowSize> window;        // the first window size
  bool classic_repeat = false;             // a PC keyboard's single-key repeat
  std::optional<std::string> keys_config;  // the players' keys from this file (app/keys_file.h)
  std::optional<std::string> record;  // write every key read to this file ("-": standard output)
  std::optional<std::string> watch;   // play this recording in the window ("-": standard input)
  std::optional<std::uint16_t> host;  // wait for a guest on this UDP port
  std::optional<Address> join;        // the host to join
  std::optional<Address> spectate;    // the host whose match to follow as a spectator
  std::optional<std::string> bind;    // the address the host listens on
  bool no_port_mapping = false;       // the host asks no router to forward its port
  // Play by code (docs/online.md): the lobby ("" for the settings file's),
  // and the room's code or link that --join or --spectate gave.
  std::optional<std::string> lobby;
  std::optional<std::string> room;
  ComputerChoice computer;  // --computer, --computer-side, --demo, --seed
  bool operator==(const GameOptions&) const = default;
};

using ParseResult = std::variant<GameOptions, cli::Finish>;

ParseResult parse_game_options(int argc, const char* const* argv);

// The --help text.
std::string game_usage();

}  // namespace app

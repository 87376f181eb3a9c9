#include "app/game_options.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace app {

namespace {

constexpr const char* kUsage = R"(Usage: murgolax [OPTION]...

A two-player tank duel on a 640x350, 16-colour screen. Player 1 (top tank):
',' '.' and the space bar; player 2 (bottom tank): keypad 4, 6 and 0.

Options:
  --fullscreen          start in fullscreen (Alt+Enter toggles)
  --window WIDTHxHEIGHT the first window size, e.g. 1280x960
  --classic-repeat      held keys repeat as on a PC keyboard: only the key
                        pressed last (by default each player's held battle
                        key repeats on its own)
  --record FILE         write every key the game reads to FILE, as a key
                        script that murgolax-replay and --watch play
  --watch FILE          play a recording in the window (space pauses, + and -
                        change the speed, Escape ends)
  --host [PORT]         play online as player 1: wait for one guest on UDP
                        PORT (default 47470)
  --bind ADDRESS        with --host: the local address to listen on
  --join HOST[:PORT]    play online as player 2 with the host at HOST
  --spectate HOST[:PORT]
                        watch the match of the host at HOST (at most 8
                        watchers; they send no keys)
  --computer [LEVEL]    play alone against the computer, which drives player
                        2's tank: easy, normal (the default) or hard; either
                        set of battle keys drives yours
  --computer-side SIDE  top: the computer drives player 1's tank instead
  --demo [TOP,BOTTOM]   the computer plays both tanks at these levels (default
                        hard,normal) and presses the menu keys, until a key
                        is pressed
  --seed N              the computer's random numbers (0..18446744073709551615):
                        the same seed and keys at the same times, the same game
  --help                show this text and exit
  --version             show the version and exit
)";

constexpr const char* kName = "murgolax";

Finish error(const std::string& message) {
  return {2, std::string(kName) + ": " + message + "\n" + kUsage};
}

// One line and where to look; for the options that came after the usage
// text was printed with every error.
Finish short_error(const std::string& message) {
  return {2, std::string(kName) + ": " + message + "\nTry '" + kName +
                 " --help' for more information.\n"};
}

bool parse_number(std::string_view text, int& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::optional<WindowSize> parse_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  WindowSize size;
  if (!parse_number(text.substr(0, x), size.width) ||
      !parse_number(text.substr(x + 1), size.height)) {
    return std::nullopt;
  }
  if (size.width < 1 || size.height < 1 || size.width > 16384 || size.height > 16384) {
    return std::nullopt;
  }
  return size;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  int port = 0;
  if (!parse_number(text, port) || port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

}  // namespace

const char* game_usage() {
  return kUsage;
}

ParseResult parse_game_options(int argc, const char* const* argv) {
  GameOptions options;
  std::vector<std::string_view> seen;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Finish{0, kUsage};
    if (arg == "--version") return Finish{0, std::string(kName) + " " MURGOLAX_VERSION "\n"};
    for (std::string_view s : seen) {
      if (s == arg) return error("option '" + std::string(arg) + "' given twice");
    }
    seen.push_back(arg);
    const bool has_value = i + 1 < argc;
    auto value = [&]() -> std::string_view { return argv[++i]; };
    auto needs_value = [&] { return error("option '" + std::string(arg) + "' needs a value"); };

    if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--classic-repeat") {
      options.classic_repeat = true;
    } else if (arg == "--window") {
      if (!has_value) return needs_value();
      const std::string_view text = value();
      options.window = parse_size(text);
      if (!options.window) {
        return error("'--window " + std::string(text) +
                     "': give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960");
      }
    } else if (arg == "--record" || arg == "--watch") {
      if (!has_value || std::string_view(argv[i + 1]).empty()) return needs_value();
      (arg == "--record" ? options.record : options.watch) = std::string(value());
    } else if (arg == "--host") {
      options.host = kDefaultPort;
      // The port is optional: a following word that is not an option.
      if (has_value && !std::string_view(argv[i + 1]).starts_with("-")) {
        const std::string_view text = value();
        options.host = parse_port(text);
        if (!options.host) return error("'--host " + std::string(text) + "': a port is 1 to 65535");
      }
    } else if (arg == "--join" || arg == "--bind" || arg == "--spectate") {
      if (!has_value || std::string_view(argv[i + 1]).empty()) return needs_value();
      (arg == "--join"   ? options.join
       : arg == "--bind" ? options.bind
                         : options.spectate) = std::string(value());
    } else if (arg == "--computer" || arg == "--demo" || arg == "--computer-side" ||
               arg == "--seed") {
      // The levels are optional: a following word that is not an option.
      std::string_view text = arg == "--computer" ? kDefaultLevel : kDefaultDemo;
      const bool optional = arg == "--computer" || arg == "--demo";
      if (has_value && (!optional || !std::string_view(argv[i + 1]).starts_with("-"))) {
        text = value();
      } else if (!optional) {
        return short_error("option '" + std::string(arg) + "' needs a value");
      }
      const std::string wrong = check_computer_value(arg, text);
      if (!wrong.empty()) return short_error(wrong);
      ComputerChoice& c = options.computer;
      if (arg == "--computer") c.versus = computer::parse_level(text);
      if (arg == "--demo") c.demo = parse_demo(text);
      if (arg == "--computer-side") c.side = parse_side(text);
      if (arg == "--seed") c.seed = parse_seed(text);
    } else if (arg.starts_with("-")) {
      return error("unknown option '" + std::string(arg) + "'");
    } else {
      return error("unexpected argument '" + std::string(arg) + "'");
    }
  }
  if ((options.host ? 1 : 0) + (options.join ? 1 : 0) + (options.spectate ? 1 : 0) > 1) {
    return error("'--host', '--join' and '--spectate' exclude each other");
  }
  if (options.bind && !options.host) return error("'--bind' goes with '--host'");
  const ComputerChoice& c = options.computer;
  if (c.versus && c.demo) return short_error("'--computer' and '--demo' exclude each other");
  if (c.side && !c.versus) return short_error("'--computer-side' goes with '--computer'");
  if (c.seed && !c.plays()) return short_error("'--seed' goes with '--computer' or '--demo'");
  if (c.plays() && (options.host || options.join || options.spectate)) {
    return short_error(
        "the computer does not play online: no '--host', '--join' or '--spectate' with '" +
        std::string(c.demo ? "--demo" : "--computer") + "'");
  }
  if (c.plays() && options.watch) {
    return short_error("'--watch' plays a recording alone: no '" +
                       std::string(c.demo ? "--demo" : "--computer") + "'");
  }
  if (options.watch && (options.host || options.join || options.spectate || options.record)) {
    return error("'--watch' plays a recording alone: no '--record', '--host' or '--join'");
  }
  return options;
}

}  // namespace app

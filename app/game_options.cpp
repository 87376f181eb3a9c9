#include "app/game_options.h"

#include <string_view>

#include "app/computer_options.h"
#include "net/key_fingerprint.h"
#include "net/lobby/lobby_wire.h"

namespace app {

namespace {

// Ends with a newline, to which usage_text adds another before "Options:", leaving one blank line.
constexpr const char* kBefore = R"(Usage: murgolax [OPTION]...

A two-player tank duel on a 640x350, 16-colour screen. Player 1 (top tank):
',' '.' and the space bar; player 2 (bottom tank): keypad 4, 6 and 0.
)";

constexpr const char* kAfter =
    R"(Exit status: 0 when the game ends from its closing screen or is quit (window
closed, Escape, a quit signal, the other online player left), 1 when it fails
(no window, the display connection broken, a recording lost, online play out
of step or refused, standard output that cannot be written), 2 for a bad
command line, a bad --watch file or keys file, a --record path that cannot
be written or that another program writes, or a network that cannot be used.
)";

cli::Problem set_window(GameOptions& o, const char* value) {
  const std::string_view text(value);
  const std::size_t x = text.find('x');
  const auto width = cli::parse_whole(text.substr(0, x), 1, 16384);
  const auto height =
      x == std::string_view::npos ? std::nullopt : cli::parse_whole(text.substr(x + 1), 1, 16384);
  if (!width || !height) {
    return cli::not_a(text, "size", "WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960");
  }
  o.window = WindowSize{static_cast<int>(*width), static_cast<int>(*height)};
  return {};
}

cli::Problem set_host(GameOptions& o, const char* value) {
  o.host = kDefaultPort;
  if (value == nullptr) return {};
  o.host = cli::parse_port(value);
  return o.host ? cli::Problem() : cli::bad_port(value);
}

bool is_link(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("ws://");
}

cli::Problem set_lobby(GameOptions& o, const char* value) {
  o.lobby = value ? value : "";
  if (value && !is_link(value)) {
    return cli::not_a(value, "lobby's address", "http://HOST[:PORT]/");
  }
  return {};
}

// HOST[:PORT], a room's code, or a room's link (which names its lobby).
template <std::optional<Address> GameOptions::*field>
cli::Problem set_address(GameOptions& o, const char* value) {
  std::string text(value);
  if (is_link(text) || net::lobby::normalize_code(text)) o.room = text;
  if (is_link(text)) {
    if (text.find('#') == std::string::npos) {
      return cli::not_a(text, "room's link", "the link with its #join= or #spectate=");
    }
    o.*field = Address{text, 0, std::nullopt};
    return {};
  }
  std::optional<std::string> key;
  if (const std::size_t hash = text.find('#'); hash != std::string::npos) {
    key = net::read_key_fingerprint(std::string_view(text).substr(hash + 1));
    if (!key) {
      return cli::not_a(std::string_view(text).substr(hash + 1), "key fingerprint",
                        "the ten symbols the host shows, as in 7K2QM-XR4TB");
    }
    text.resize(hash);
  }
  // An IPv6 address, bare or as [ADDRESS]:PORT: ENet speaks IPv4 alone.
  if (text.starts_with('[') || text.find(':') != text.rfind(':')) {
    const std::size_t close = text.find(']');
    const std::string host = text.starts_with('[')
                                 ? text.substr(1, close == std::string::npos ? close : close - 1)
                                 : text;
    return "'" + host + "' is an IPv6 address, and IPv6 is not supported: give an IPv4 address " +
           "or a host's name";
  }
  const std::size_t colon = text.rfind(':');
  Address address{text.substr(0, colon), kDefaultPort, key};
  if (address.host.empty()) return cli::shown(text) + " names no host: give HOST or HOST:PORT";
  if (colon != std::string::npos) {
    const auto port = cli::parse_port(std::string_view(text).substr(colon + 1));
    if (!port) return cli::bad_port(text.substr(colon + 1));
    address.port = *port;
  }
  o.*field = address;
  return {};
}

const cli::OptionRow<GameOptions> kRows[] = {
    {"fullscreen", cli::Value::None, "", "start in fullscreen (Alt+Enter toggles)",
     cli::set_flag<GameOptions, &GameOptions::fullscreen>},
    {"window", cli::Value::Required, "WIDTHxHEIGHT", "the first window size, e.g. 1280x960",
     set_window},
    {"classic-repeat", cli::Value::None, "",
     "held keys repeat as on a PC keyboard: only the\n"
     "key pressed last (by default each player's held\n"
     "battle key repeats on its own)",
     cli::set_flag<GameOptions, &GameOptions::classic_repeat>},
    {"keys-config", cli::Value::Required, "FILE",
     "the players' keys from FILE instead of\n"
     "$XDG_CONFIG_HOME/murgolax/keys.conf",
     cli::set_text<GameOptions, &GameOptions::keys_config>},
    {"record", cli::Value::Required, "FILE",
     "write every key the game reads to FILE, as a\n"
     "recording that murgolax-replay and --watch play;\n"
     "- writes it to standard output",
     cli::set_text<GameOptions, &GameOptions::record>},
    {"watch", cli::Value::Required, "FILE",
     "play a recording in the window (space pauses, +\n"
     "and - change the speed, Escape ends); - reads it\n"
     "from standard input",
     cli::set_text<GameOptions, &GameOptions::watch>},
    {"host", cli::Value::Optional, "PORT",
     "play online as player 1: wait for one guest on\n"
     "UDP PORT (default 47470)",
     set_host},
    {"bind", cli::Value::Required, "ADDRESS", "with --host: the local address to listen on",
     cli::set_text<GameOptions, &GameOptions::bind>},
    {"no-port-mapping", cli::Value::None, "",
     "with --host: ask no router (UPnP, NAT-PMP) to\n"
     "forward the port",
     cli::set_flag<GameOptions, &GameOptions::no_port_mapping>},
    {"join", cli::Value::Required, "HOST[:PORT][#FINGERPRINT]",
     "play online as player 2 with the host at HOST;\n"
     "FINGERPRINT, of the host's key as it shows it,\n"
     "makes sure nobody in between passes for it",
     set_address<&GameOptions::join>},
    {"spectate", cli::Value::Required, "HOST[:PORT][#FINGERPRINT]",
     "follow the match of the host at HOST as a\n"
     "spectator (at most 8, who send no keys)",
     set_address<&GameOptions::spectate>},
    {"lobby", cli::Value::Optional, "URL",
     "play by code through the lobby at URL (default:\n"
     "the one online.conf names): --host opens a room\n"
     "and prints its code and link, --join CODE and\n"
     "--spectate CODE take a seat in it; --join LINK\n"
     "needs no --lobby",
     set_lobby},
    computer_row<GameOptions>("play alone against the computer, which drives\n"
                              "player 2's tank: easy, normal (the default) or\n"
                              "hard; either set of battle keys drives yours"),
    computer_side_row<GameOptions>("top: the computer drives player 1's tank instead"),
    demo_row<GameOptions>("the computer plays both tanks at these levels\n"
                          "(default hard,normal) and presses the menu keys,\n"
                          "until a key is pressed"),
    seed_row<GameOptions>("the computer's random numbers\n"
                          "(0..18446744073709551615): the same seed and keys\n"
                          "at the same times, the same game"),
};

cli::Problem check(const GameOptions& o) {
  if ((o.host ? 1 : 0) + (o.join ? 1 : 0) + (o.spectate ? 1 : 0) > 1) {
    return cli::exclude({"--host", "--join", "--spectate"});
  }
  if (o.bind && !o.host) return cli::needs("--bind", {"--host"});
  if (o.lobby && !o.host && !o.join && !o.spectate) {
    return cli::needs("--lobby", {"--host", "--join", "--spectate"});
  }
  if (o.lobby && (o.join || o.spectate) && !o.room) {
    const Address& a = o.join ? *o.join : *o.spectate;
    return cli::not_a(a.host, "room's code", "its 7 symbols, or the room's link");
  }
  if (o.no_port_mapping && !o.host) return cli::needs("--no-port-mapping", {"--host"});
  const ComputerChoice& c = o.computer;
  if (cli::Problem problem = check_computer(c); !problem.empty()) return problem;
  const std::string computer = c.demo ? "'--demo'" : "'--computer'";
  if (c.plays() && (o.host || o.join || o.spectate)) {
    return "the computer does not play online: no '--host', '--join' or '--spectate' with " +
           computer;
  }
  if (c.plays() && o.watch) return "option '--watch' plays a recording alone: no " + computer;
  if (o.spectate && o.record) {
    return "a spectator sees the host's pictures, not its key reads: no '--record' with "
           "'--spectate'";
  }
  if (o.watch && (o.host || o.join || o.spectate || o.record)) {
    return "option '--watch' plays a recording alone: no '--record', '--host', '--join' or "
           "'--spectate'";
  }
  return {};
}

constexpr cli::CommandLine<GameOptions> kCommandLine{
    {"murgolax", MURGOLAX_VERSION, kBefore, kAfter}, kRows, check};

}  // namespace

std::string game_usage() {
  return kCommandLine.usage();
}

ParseResult parse_game_options(int argc, const char* const* argv) {
  return kCommandLine.parse(argc, argv);
}

}  // namespace app

#include "lobby/lobby_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include <boost/asio/ip/address.hpp>

#include "contract/shown_text.h"
#include "lobby/ice_servers.h"

namespace lobby {

namespace {

constexpr const char* kBefore =
    "Usage: murgolax-lobby [OPTION]...\n"
    "Introduces players of MURGOLAX to each other: a host opens a room and\n"
    "gets a code and a link, a friend joins by either, up to 8 spectators\n"
    "watch. The lobby passes only the set-up of their direct connection\n"
    "(WebRTC offers, answers and ICE candidates), never the game itself, and\n"
    "serves the browser page on the same port.\n"
    "\n"
    "It keeps its rooms in memory: nothing else to start. With --redis, any\n"
    "number of instances share their rooms through one Redis server: a host\n"
    "on one instance, its guest on another.\n";

constexpr const char* kAfter =
    "\n"
    "The TURN secret (coturn's static-auth-secret) is read from the file of\n"
    "--turn-secret-file, or from the environment variable\n"
    "MURGOLAX_LOBBY_TURN_SECRET, never from the command line; a password for\n"
    "Redis from the environment variable MURGOLAX_LOBBY_REDIS_PASSWORD.\n"
    "\n"
    "Exit status: 0 when asked to stop (SIGINT, SIGTERM), 1 when it cannot\n"
    "serve (the port is taken, the TURN secret cannot be read) or standard\n"
    "output cannot be written, 2 for a wrong command line.\n";

cli::Problem whole(int& field, const char* value, long long low, long long high, const char* what) {
  auto number = cli::parse_whole(value, low, high);
  if (!number) return cli::not_a(value, what, std::to_string(low) + " to " + std::to_string(high));
  field = static_cast<int>(*number);
  return {};
}

cli::Problem set_port(LobbyOptions& o, const char* value) {
  const auto port = cli::parse_port(value, 0);
  if (!port) return cli::bad_port(value, 0);
  o.port = *port;
  return {};
}

// An address the lobby can listen on, checked before it starts.
cli::Problem set_bind(LobbyOptions& o, const char* value) {
  boost::system::error_code error;
  boost::asio::ip::make_address(value, error);
  if (error) return cli::not_a(value, "address", "an IPv4 or IPv6 address, e.g. 0.0.0.0 or ::");
  o.bind = value;
  return {};
}

cli::Problem set_url(LobbyOptions& o, const char* value) {
  const std::string_view url(value);
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return cli::not_a(url, "address", "http://HOST[:PORT]/ or https://HOST[:PORT]/");
  }
  const bool plain = std::all_of(url.begin(), url.end(), [](char c) { return c > 32 && c < 127; });
  if (url.size() > 300 || !plain || url.find_first_of("\"#<>\\") != std::string_view::npos) {
    return cli::not_a(url, "plain address", "one without blanks, quotes, '#', '<', '>' or '\\'");
  }
  o.url = std::string(url);
  if (!o.url->ends_with('/')) *o.url += '/';
  return {};
}

// A comma-separated list of URLs that each start with one of the schemes.
cli::Problem set_urls(std::vector<std::string>& urls, const char* value,
                      std::initializer_list<std::string_view> schemes) {
  std::string_view rest(value);
  while (true) {
    const std::string_view url = rest.substr(0, rest.find(','));
    bool known = false;
    for (std::string_view scheme : schemes)
      known = known || (url.starts_with(scheme) && url.size() > scheme.size());
    if (!known || url.size() > 200 || url.find_first_of(" \"\\") != std::string_view::npos) {
      return cli::not_a(url, std::string(*schemes.begin()) + " URL",
                        std::string(*schemes.begin()) + "HOST[:PORT]");
    }
    if (urls.size() == 4) return "at most 4 URLs";
    urls.emplace_back(url);
    if (url.size() == rest.size()) return {};
    rest.remove_prefix(url.size() + 1);
  }
}

cli::Problem set_stun(LobbyOptions& o, const char* value) {
  return set_urls(o.stun, value, {"stun:", "stuns:"});
}

cli::Problem set_turn(LobbyOptions& o, const char* value) {
  return set_urls(o.turn, value, {"turn:", "turns:"});
}

cli::Problem set_turn_lifetime(LobbyOptions& o, const char* value) {
  return whole(o.turn_lifetime, value, 60, kMaxTurnLifetime, "lifetime in seconds");
}

cli::Problem set_room_life(LobbyOptions& o, const char* value) {
  return whole(o.room_life, value, 1, 86400, "time in seconds");
}

cli::Problem set_wrong_codes(LobbyOptions& o, const char* value) {
  const std::string_view text(value);
  const auto slash = text.find('/');
  const auto count = cli::parse_whole(text.substr(0, slash), 1, 1000);
  const auto seconds = slash == std::string_view::npos
                           ? std::optional<long long>(60)
                           : cli::parse_whole(text.substr(slash + 1), 1, 86400);
  if (!count || !seconds) return cli::not_a(text, "limit", "COUNT[/SECONDS], e.g. 10/60");
  o.guess_count = static_cast<int>(*count);
  o.guess_seconds = static_cast<int>(*seconds);
  return {};
}

cli::Problem set_redis(LobbyOptions& o, const char* value) {
  auto parsed = parse_redis_url(value);
  if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  o.redis = std::get<RedisAddress>(parsed);
  return {};
}

cli::Problem set_max_connections(LobbyOptions& o, const char* value) {
  return whole(o.max_connections, value, 1, 1000000, "number of connections");
}

cli::Problem set_max_per_address(LobbyOptions& o, const char* value) {
  return whole(o.max_per_address, value, 1, 1000000, "number of connections");
}

const cli::OptionRow<LobbyOptions> kRows[] = {
    {"port", cli::Value::Required, "PORT",
     "the port to serve on (default 8080; 0: any free\nport, printed)", set_port},
    {"bind", cli::Value::Required, "ADDRESS",
     "the local address to listen on (default ::, every\naddress)", set_bind},
    {"page", cli::Value::Required, "DIR",
     "serve the browser page from DIR at / (the\ndirectory `make web` builds, build-web)",
     cli::set_text<LobbyOptions, &LobbyOptions::page>},
    {"url", cli::Value::Required, "URL",
     "the lobby's address as players reach it, for the\njoin links (default: the address each "
     "member used)",
     set_url},
    {"stun", cli::Value::Required, "URL[,URL]",
     "STUN servers for members, e.g.\nstun:stun.example.org:3478", set_stun,
     "Connections through routers:"},
    {"turn", cli::Value::Required, "URL[,URL]",
     "TURN servers for members, with credentials made\nfrom the TURN secret, "
     "e.g.\nturn:turn.example.org:3478",
     set_turn},
    {"turn-secret-file", cli::Value::Required, "FILE", "the TURN secret, in FILE",
     cli::set_text<LobbyOptions, &LobbyOptions::turn_secret_file>},
    {"turn-lifetime", cli::Value::Required, "SECONDS",
     "how long TURN credentials work (60 to 3600,\ndefault 3600)", set_turn_lifetime},
    {"room-life", cli::Value::Required, "SECONDS", "a room unused this long expires (default 600)",
     set_room_life, "Limits:"},
    {"wrong-codes", cli::Value::Required, "COUNT[/SECONDS]",
     "an address that names COUNT wrong codes in\nSECONDS is refused until they pass "
     "(default\n10/60)",
     set_wrong_codes},
    {"max-connections", cli::Value::Required, "N", "connections at once (default 20000)",
     set_max_connections},
    {"max-per-address", cli::Value::Required, "N",
     "connections at once from one address\n(default 64)", set_max_per_address},
    {"redis", cli::Value::Required, "URL",
     "share rooms with other instances through Redis\nat URL: redis://HOST[:PORT][/DB] or "
     "unix:PATH",
     set_redis, "Many instances:"},
};

cli::Problem check(const LobbyOptions& o) {
  if (!o.turn.empty() && !o.turn_secret_file && std::getenv(kTurnSecretVariable) == nullptr) {
    return "option '--turn' needs '--turn-secret-file' or MURGOLAX_LOBBY_TURN_SECRET";
  }
  if (o.turn.empty() && o.turn_secret_file) return cli::needs("--turn-secret-file", {"--turn"});
  return {};
}

constexpr cli::CommandLine<LobbyOptions> kCommandLine{
    {kProgram, MURGOLAX_VERSION, kBefore, kAfter}, kRows, check};

}  // namespace

std::variant<LobbyOptions, cli::Finish> parse_lobby_options(int argc, const char* const* argv) {
  return kCommandLine.parse(argc, argv);
}

std::variant<std::string, cli::Finish> turn_secret(const LobbyOptions& options) {
  if (options.turn.empty()) return std::string();
  std::string secret;
  if (options.turn_secret_file) {
    errno = 0;
    std::ifstream file(*options.turn_secret_file, std::ios::binary);
    if (file) secret.assign(std::istreambuf_iterator<char>(file), {});
    if (!file && !file.eof()) {
      const int error = errno;
      return cli::Finish{1, std::string(kProgram) + ": cannot read the TURN secret: " +
                                contract::shown_path(*options.turn_secret_file) + ": " +
                                (error != 0 ? std::strerror(error) : "read failed") + "\n"};
    }
  } else {
    secret = std::getenv(kTurnSecretVariable);
  }
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  if (secret.empty()) return cli::Finish{1, std::string(kProgram) + ": the TURN secret is empty\n"};
  return secret;
}

}  // namespace lobby

#include "lobby/redis_address.h"

#include <algorithm>
#include <charconv>

#include "cli/command_line.h"

namespace lobby {

namespace {

std::optional<int> number(std::string_view text, int low, int high) {
  int value = 0;
  if (text.empty() || text.size() > 5) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == ':';
}

}  // namespace

std::variant<RedisAddress, std::string> parse_redis_url(std::string_view url) {
  const std::string quoted = cli::shown(url);
  RedisAddress address;
  if (url.size() > 300) return quoted + " is too long";
  if (url.starts_with("unix:")) {
    std::string_view rest = url.substr(5);
    if (rest.starts_with("//")) rest.remove_prefix(2);  // unix:///run/redis.sock
    const auto query = rest.find('?');
    if (query != std::string_view::npos) {
      const std::string_view option = rest.substr(query + 1);
      const auto database =
          option.starts_with("db=") ? number(option.substr(3), 0, 15) : std::optional<int>();
      if (!database) return quoted + " is no socket's URL: give unix:PATH[?db=0..15]";
      address.database = *database;
      rest = rest.substr(0, query);
    }
    if (!rest.starts_with('/') ||
        std::any_of(rest.begin(), rest.end(), [](char c) { return c < 0x21 || c > 0x7e; }))
      return quoted + " is no socket's URL: give unix:/PATH, a socket's absolute path";
    address.socket = std::string(rest);
    return address;
  }
  if (!url.starts_with("redis://"))
    return quoted + " is no Redis URL: give redis://HOST[:PORT] or unix:PATH";
  std::string_view rest = url.substr(8);
  const auto slash = rest.find('/');
  if (slash != std::string_view::npos) {
    const auto database = number(rest.substr(slash + 1), 0, 15);
    if (!database) return quoted + " names no database from 0 to 15 after its '/'";
    address.database = *database;
    rest = rest.substr(0, slash);
  }
  std::string_view host = rest;
  std::string_view port;
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return quoted + " has an unclosed '['";
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return quoted + " has text after its ']'";
    if (!after.empty()) port = after.substr(1);
  } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos)
      return quoted + ": write an IPv6 address in brackets, [::1]";
  }
  if (host.empty() || host.size() > 253 || !std::all_of(host.begin(), host.end(), host_char))
    return quoted + " names no plain host (no user or password: see MURGOLAX_LOBBY_REDIS_PASSWORD)";
  if (!port.empty() || rest.ends_with(':')) {
    const auto value = number(port, 1, 65535);
    if (!value) return quoted + " has no port from 1 to 65535 after its ':'";
    address.port = *value;
  }
  address.host = std::string(host);
  return address;
}

std::string redis_url(const RedisAddress& address) {
  if (!address.socket.empty()) {
    return "unix:" + address.socket +
           (address.database != 0 ? "?db=" + std::to_string(address.database) : "");
  }
  const bool v6 = address.host.find(':') != std::string::npos;
  return "redis://" + (v6 ? "[" + address.host + "]" : address.host) + ":" +
         std::to_string(address.port) +
         (address.database != 0 ? "/" + std::to_string(address.database) : "");
}

}  // namespace lobby

#pragma once
// Where the Redis server that instances share rooms through listens, as
// --redis gives it: redis://HOST[:PORT][/DB] or unix:PATH[?db=DB].

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lobby {

struct RedisAddress {
  std::string host;  // a name or an address ([...] taken off an IPv6 one); "" for a socket
  int port = 6379;
  std::string socket;  // a unix socket's path; "" for TCP
  int database = 0;
  bool operator==(const RedisAddress&) const = default;
};

// The address, or the problem with the text (one line).
std::variant<RedisAddress, std::string> parse_redis_url(std::string_view url);

// The address as a person reads it, for messages: redis://HOST:PORT/DB or
// unix:PATH.
std::string redis_url(const RedisAddress& address);

}  // namespace lobby

#pragma once
// murgolax-lobby's command line, from one table (see cli/command_line.h).
// The TURN secret never comes on the command line, where every user of the
// machine can read it: from a file, or from the environment.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "lobby/redis_address.h"

namespace lobby {

inline constexpr const char* kProgram = "murgolax-lobby";
inline constexpr int kDefaultPort = 8080;
inline constexpr const char* kTurnSecretVariable = "MURGOLAX_LOBBY_TURN_SECRET";
inline constexpr const char* kRedisPasswordVariable = "MURGOLAX_LOBBY_REDIS_PASSWORD";

struct LobbyOptions {
  int port = kDefaultPort;          // 0: any free port (printed)
  std::string bind = "::";          // the address to listen on
  std::optional<std::string> page;  // the page's directory, served at /
  std::optional<std::string> url;   // the lobby's public address, for the links
  std::vector<std::string> stun;    // STUN URLs handed to members
  std::vector<std::string> turn;    // TURN URLs handed to members
  std::optional<std::string> turn_secret_file;
  int turn_lifetime = 3600;           // seconds, at most 3600
  int room_life = 600;                // seconds a room may be unused
  int guess_count = 10;               // wrong codes an address may name...
  int guess_seconds = 60;             // ...in this many seconds
  int max_connections = 20000;        // at once, on this instance
  int max_per_address = 64;           // at once, from one address
  std::optional<RedisAddress> redis;  // rooms shared through Redis; else in memory
  bool operator==(const LobbyOptions&) const = default;
};

std::variant<LobbyOptions, cli::Finish> parse_lobby_options(int argc, const char* const* argv);

// The TURN secret: from the file named by --turn-secret-file, else the
// environment variable, with a trailing newline taken off; "" for none.
// A file that cannot be read, or an empty secret, is a problem.
std::variant<std::string, cli::Finish> turn_secret(const LobbyOptions& options);

}  // namespace lobby

#pragma once
// The ICE servers the lobby hands each member: STUN, and TURN with
// credentials that only this lobby can make and that stop working after a
// while, in the shared-secret scheme coturn's use-auth-secret mode checks:
//   username   "EXPIRY:ID"  (EXPIRY in seconds since 1970, ID the seat)
//   credential base64(HMAC-SHA1(secret, username))
// so that the relay serves only members of this lobby's rooms, for at most
// the lifetime given.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/lobby/lobby_wire.h"

namespace lobby {

inline constexpr int kMaxTurnLifetime = 3600;  // seconds

struct IceConfig {
  std::vector<std::string> stun;  // stun:HOST[:PORT] URLs
  std::vector<std::string> turn;  // turn:HOST[:PORT][?transport=udp|tcp] URLs
  std::string turn_secret;        // coturn's static-auth-secret
  int turn_lifetime = kMaxTurnLifetime;
};

// The credential for `username` under `secret`.
std::string turn_credential(std::string_view secret, std::string_view username);

// The servers for the member `id`, at time `now` (seconds since 1970).
std::vector<net::lobby::IceServer> ice_servers(const IceConfig& config, std::int64_t now,
                                               std::string_view id);

}  // namespace lobby

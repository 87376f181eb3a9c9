#include "lobby/ice_servers.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>

namespace lobby {

std::string turn_credential(std::string_view secret, std::string_view username) {
  hmac_sha1_ctx context;
  hmac_sha1_set_key(&context, secret.size(), reinterpret_cast<const std::uint8_t*>(secret.data()));
  hmac_sha1_update(&context, username.size(),
                   reinterpret_cast<const std::uint8_t*>(username.data()));
  std::uint8_t digest[SHA1_DIGEST_SIZE];
  hmac_sha1_digest(&context, sizeof digest, digest);
  std::string text(BASE64_ENCODE_RAW_LENGTH(sizeof digest), '\0');
  base64_encode_raw(text.data(), sizeof digest, digest);
  return text;
}

std::vector<net::lobby::IceServer> ice_servers(const IceConfig& config, std::int64_t now,
                                               std::string_view id) {
  std::vector<net::lobby::IceServer> servers;
  if (!config.stun.empty()) servers.push_back({config.stun, "", ""});
  if (!config.turn.empty() && !config.turn_secret.empty()) {
    const std::string username = std::to_string(now + config.turn_lifetime) + ":" + std::string(id);
    servers.push_back({config.turn, username, turn_credential(config.turn_secret, username)});
  }
  return servers;
}

}  // namespace lobby

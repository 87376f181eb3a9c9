#pragma once
// The keys of a sealed link (secure_link.h): X25519 key pairs, the two
// session keys (one each way) that libsodium's crypto_kx derives from the
// guest's pair and the host's public key, and the short fingerprint of the
// host's public key that its join line shows, `--join HOST:PORT#FINGERPRINT`
// (written as key_fingerprint.h says): the first 50 bits of its BLAKE2b
// hash. The host's key is made afresh for each run of the host, so finding
// another key of the same fingerprint (2^50 tries) would have to happen
// while a friend joins.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace net {

inline constexpr std::size_t kKeySize = 32;
using PublicKey = std::array<std::uint8_t, kKeySize>;
using SessionKey = std::array<std::uint8_t, kKeySize>;

// A fresh key pair; the secret half is wiped when it goes.
class KeyPair {
 public:
  KeyPair();
  ~KeyPair();
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;
  const PublicKey& public_key() const { return public_; }

 private:
  friend struct SessionKeys;
  PublicKey public_{};
  std::array<std::uint8_t, kKeySize> secret_{};
};

// One key for what this side receives, one for what it sends; wiped when
// they go.
struct SessionKeys {
  SessionKey receive{};
  SessionKey send{};
  ~SessionKeys();
  // The guest's keys with the host whose public key is `host`, or nothing
  // for a key that cannot be used (one of the few weak points of the curve).
  static std::optional<SessionKeys> guest(const KeyPair& guest, const PublicKey& host);
  static std::optional<SessionKeys> host(const KeyPair& host, const PublicKey& guest);
};

// "7K2QM-XR4TB".
std::string key_fingerprint(const PublicKey& key);

}  // namespace net

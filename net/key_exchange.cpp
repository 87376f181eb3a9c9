#include "net/key_exchange.h"

#include <sodium.h>

#include "net/key_fingerprint.h"
#include "net/net_errors.h"

namespace net {

namespace {

static_assert(kKeySize == crypto_kx_PUBLICKEYBYTES && kKeySize == crypto_kx_SECRETKEYBYTES &&
              kKeySize == crypto_kx_SESSIONKEYBYTES);

void start_sodium() {
  if (sodium_init() < 0) throw NetError("the cryptography library cannot start");
}

}  // namespace

KeyPair::KeyPair() {
  start_sodium();
  crypto_kx_keypair(public_.data(), secret_.data());
}

KeyPair::~KeyPair() {
  sodium_memzero(secret_.data(), secret_.size());
}

SessionKeys::~SessionKeys() {
  sodium_memzero(receive.data(), receive.size());
  sodium_memzero(send.data(), send.size());
}

std::optional<SessionKeys> SessionKeys::guest(const KeyPair& guest, const PublicKey& host) {
  SessionKeys keys;
  if (crypto_kx_client_session_keys(keys.receive.data(), keys.send.data(), guest.public_.data(),
                                    guest.secret_.data(), host.data()) != 0) {
    return std::nullopt;
  }
  return keys;
}

std::optional<SessionKeys> SessionKeys::host(const KeyPair& host, const PublicKey& guest) {
  SessionKeys keys;
  if (crypto_kx_server_session_keys(keys.receive.data(), keys.send.data(), host.public_.data(),
                                    host.secret_.data(), guest.data()) != 0) {
    return std::nullopt;
  }
  return keys;
}

std::string key_fingerprint(const PublicKey& key) {
  start_sodium();
  std::array<std::uint8_t, 16> hash{};
  crypto_generichash(hash.data(), hash.size(), key.data(), key.size(), nullptr, 0);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits = bits << 8 | hash[i];
  return write_key_fingerprint(bits);
}

}  // namespace net

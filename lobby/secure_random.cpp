#include "lobby/secure_random.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "net/lobby/lobby_wire.h"

namespace lobby {

namespace {

void fill(std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // No randomness means no safe codes: nothing sensible goes on.
      std::perror("murgolax-lobby: getrandom");
      std::abort();
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
}

}  // namespace

std::string random_code() {
  using net::lobby::kCodeAlphabet;
  // Bytes at or above the largest multiple of the alphabet's size are
  // drawn again, so that every symbol is equally likely.
  constexpr unsigned kUsable = 256 / kCodeAlphabet.size() * kCodeAlphabet.size();
  std::string code;
  std::array<std::uint8_t, 32> bytes;
  while (code.size() < net::lobby::kCodeLength) {
    fill(bytes.data(), bytes.size());
    for (std::uint8_t byte : bytes) {
      if (byte >= kUsable || code.size() == net::lobby::kCodeLength) continue;
      code += kCodeAlphabet[byte % kCodeAlphabet.size()];
    }
  }
  return code;
}

std::string random_token() {
  constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::array<std::uint8_t, net::lobby::kTokenLength> bytes;
  fill(bytes.data(), bytes.size());
  std::string token;
  // One byte's low six bits per character: 6 * 32 = 192 bits.
  for (std::uint8_t byte : bytes) token += kBase64Url[byte & 63];
  return token;
}

}  // namespace lobby

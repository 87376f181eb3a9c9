// Any text as a session description, a key and a link's fragment: the
// readers of play by code (net/lobby/room_key.h) take only what they
// describe, and what they take reads back the same when written out.
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/lobby/room_key.h"

namespace {

namespace lobby = net::lobby;

std::string hex(const lobby::Fingerprint& fingerprint) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : fingerprint) {
    if (!text.empty()) text += ':';
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto fingerprint = lobby::sdp_fingerprint(text)) {
    if (lobby::parse_hex_fingerprint(hex(*fingerprint)) != fingerprint) std::abort();
  }
  if (const auto fingerprint = lobby::parse_key(text)) {
    if (lobby::key_of(*fingerprint) != text) std::abort();
  }
  if (const auto link = lobby::parse_room_fragment(text)) {
    std::string again = std::string(link->spectate ? "#spectate=" : "#join=") + link->code;
    if (link->key) again = lobby::link_with_key(again, *link->key, link->direct);
    if (lobby::parse_room_fragment(again) != link) std::abort();
  }
  return 0;
}

#pragma once
// A host's direct offer in play by code: the host also listens for ENet,
// and tells each member of its room, in a `hello` through the lobby, where
// (its addresses and port) and under which key (the fingerprint its join
// line shows, key_fingerprint.h). A desktop member tries these beside its
// WebRTC connection and plays over whichever stands first; a page ignores
// it. The text:
//
//   enet=ADDRESS:PORT[,ADDRESS:PORT...]&key=FINGERPRINT
//
// with at most kMaxDirectAddresses IPv4 addresses in dotted form. The
// fingerprint is only length- and symbol-checked here; the member reads it
// as any join line's (read_key_fingerprint). Anything else is refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net::lobby {

inline constexpr std::size_t kMaxDirectAddresses = 4;
inline constexpr std::size_t kMaxDirectKey = 16;

struct DirectAddress {
  std::string address;  // dotted IPv4, as written ("192.168.1.20")
  std::uint16_t port = 0;
  bool operator==(const DirectAddress&) const = default;
};

struct DirectOffer {
  std::vector<DirectAddress> addresses;  // 1 to kMaxDirectAddresses
  std::string key;                       // 1 to kMaxDirectKey symbols: digits, letters, '-'
  bool operator==(const DirectOffer&) const = default;
};

std::optional<DirectOffer> parse_direct_offer(std::string_view text);
// Whether `key` may be a direct offer's key (as above).
bool direct_key_text(std::string_view key);
// The hello's text; the offer must be valid (parse_direct_offer reads it back).
std::string encode_direct_offer(const DirectOffer& offer);

}  // namespace net::lobby

#pragma once
// The keys of play by code (docs/online.md): a DTLS certificate's SHA-256
// fingerprint, as the host gives it to the lobby and as the links carry it
// (base64url without padding, 43 characters), read from an SDP's
// a=fingerprint line or from a certificate in PEM; and the check value both
// windows show, which a party in the middle cannot make alike on both sides.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net::rtc {

using Fingerprint = std::array<std::uint8_t, 32>;

// base64url without padding: 43 characters.
std::string encode_key(const Fingerprint& fingerprint);
// The fingerprint `text` stands for, when it is one (exactly 43 characters
// of base64url whose last symbol leaves no stray bits).
std::optional<Fingerprint> decode_key(std::string_view text);

// The SHA-256 fingerprint of an SDP's first "a=fingerprint:sha-256" line,
// when it has exactly one well-formed such line (hex pairs with colons).
// Every a=fingerprint of another algorithm is ignored.
std::optional<Fingerprint> sdp_fingerprint(std::string_view sdp);

// The SHA-256 of the DER inside a PEM certificate, when `pem` holds one.
std::optional<Fingerprint> pem_fingerprint(std::string_view pem);

// Six symbols of the code alphabet, as two groups of three ("K7Q D2M"),
// from the host's and the member's fingerprints.
std::string check_value(const Fingerprint& host, const Fingerprint& member);

// A link's fragment, "#join=CODE&key=KEY" or "#spectate=CODE&key=KEY",
// taken apart (the key may be absent). Anything else in it is refused.
struct LinkFragment {
  bool spectate = false;
  std::string code;  // as written; the lobby's codec normalises it
  std::optional<Fingerprint> key;
};
std::optional<LinkFragment> parse_fragment(std::string_view fragment);
// The fragment for a room's link, with the key.
std::string fragment(bool spectate, std::string_view code, const Fingerprint& key);

}  // namespace net::rtc

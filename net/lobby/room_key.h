#pragma once
// What a room's code stands for besides the room: the host's key, which is
// the SHA-256 fingerprint of the DTLS certificate its WebRTC connections use
// (the browser and the desktop check the other side's certificate against
// the fingerprint in its session description, so whoever holds the key is
// the one at the other end of the data channels).
//
// The key travels as kKeyLength base64url symbols (no padding): in the
// lobby's `host` message and `welcome`, and in the fragment of the link the
// host shows (`#join=CODE&key=KEY`), which the browser never sends to any
// server, so not even the lobby can change it. A guest that holds the key
// from the link refuses a host whose session description names another
// fingerprint. A guest that typed the code has only the lobby's word for
// the key; both sides then show a check value made of both fingerprints,
// which differs when anyone sits in the middle (each half of such a party
// shows its own certificate to each side). docs/online.md has these rules
// in prose, which the desktop and the page keep alike.
//
// Everything here is read from outside (session descriptions, links) and
// accepts only what it describes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net::lobby {

using Fingerprint = std::array<std::uint8_t, 32>;  // SHA-256 of a certificate

inline constexpr std::size_t kKeyLength = 43;  // base64url symbols of 32 bytes
inline constexpr std::size_t kCheckLength = 6;

// The fingerprint of a session description: its `a=fingerprint:sha-256`
// lines (at the session level, in each media section, or both), which must
// all name one fingerprint; nothing when there is none, when they differ,
// or when one is not 32 hexadecimal bytes joined by colons. Other hash
// algorithms are not taken.
std::optional<Fingerprint> sdp_fingerprint(std::string_view sdp);
// A fingerprint as WebRTC writes it: "AB:CD:..." (upper-case hex).
std::optional<Fingerprint> parse_hex_fingerprint(std::string_view text);

// The key of a fingerprint, and back.
std::string key_of(const Fingerprint& fingerprint);
std::optional<Fingerprint> parse_key(std::string_view key);

// The check value both sides show for a connection between the host
// (certificate `host`) and a member (`member`): the SHA-256 of
// check_message(), whose first 8 bytes, read as a big-endian number N,
// give kCheckLength symbols of the code alphabet, alphabet[N % 31] first,
// then N /= 31, and so on; shown as two groups of three ("K7Q D2M"). The
// caller hashes, with whatever SHA-256 it has (the page has no library of
// its own for it).
std::vector<std::uint8_t> check_message(const Fingerprint& host, const Fingerprint& member);
std::string check_value(const std::array<std::uint8_t, 32>& sha256_of_message);

// The page's link fragment: "#join=CODE", "#spectate=CODE", either with
// "&key=KEY", and after it "&direct=FINGERPRINT" from a host that also
// listens for ENet (direct_offer.h: the fingerprint of that key, which a
// desktop member then requires of the host it reaches directly; a page
// ignores it). A code is read in any case and given back upper-case.
struct RoomLink {
  bool spectate = false;
  std::string code;
  std::optional<Fingerprint> key;
  std::string direct;  // "" for none; 1 to 16 digits, upper-case letters and '-'
  bool operator==(const RoomLink&) const = default;
};
std::optional<RoomLink> parse_room_fragment(std::string_view fragment);
// The link to show: the lobby's `join` or `spectate` link (which ends with
// "#join=CODE" or "#spectate=CODE") with the host's key added, and its
// direct key when it has one.
std::string link_with_key(std::string_view lobby_link, const Fingerprint& key,
                          std::string_view direct = "");

}  // namespace net::lobby

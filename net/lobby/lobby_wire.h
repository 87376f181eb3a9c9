#pragma once
// The lobby's messages: what a room's members and murgolax-lobby say to each
// other over the lobby's WebSocket, and their JSON form. Both sides parse
// with this module, so every message from the network goes through one of
// the two parse functions, which accept only a complete, well-formed
// message of a kind listed here, with exactly its fields, each within its
// limit, and nothing more. A refusal is one line of text.
//
// The WebSocket is at /lobby on the lobby's origin, with the subprotocol
// kProtocol ("murgolax-lobby.1"): a version that changes any message below
// changes the subprotocol's number, and the lobby refuses an upgrade that
// offers none it speaks. Each message is one text frame holding one JSON
// object with a "type" field; docs/lobby.md has the same table in prose.
//
// From a member to the lobby:
//   host      key?                 open a room; key: the host's key fingerprint
//   join      code                 take the room's guest seat
//   spectate  code                 take one of the room's spectator seats
//   resume    code token           come back to a seat after a lost connection
//   leave                          give the seat up (the host: close the room)
//   offer     to sdp               } connection set-up, passed to the member
//   answer    to sdp               } named by `to`: from the host to anyone,
//   candidate to candidate mid     } from anyone else to the host only
//   hello     to hello             }
// From the lobby to a member:
//   welcome   code you token key join spectate ice resumed
//                                  the seat taken (the answer to host, join,
//                                  spectate and resume)
//   member    peer state           another member joined, was lost, came
//                                  back, or left
//   offer, answer, candidate, hello  as above, with `from` instead of `to`
//   closed    reason               the room is gone; the connection ends
//   error     error                the last message was refused
//
// Nothing a member sends reaches anyone outside its room, and the lobby
// passes only these set-up messages, never game data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace net::lobby {

// The WebSocket subprotocol, which is the version of this table.
inline constexpr std::string_view kProtocol = "murgolax-lobby.1";
inline constexpr std::string_view kPath = "/lobby";

// A room code: kCodeLength symbols of kCodeAlphabet, which leaves out the
// look-alikes 0/O and 1/I/L. 31 symbols: 31^7 = 27.5e9 codes (2^34.7), as
// six would give only 887e6 (2^29.7). A code is read without regard to
// case.
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t kCodeLength = 7;

inline constexpr std::size_t kMaxSpectators = 8;

// Limits, in bytes.
inline constexpr std::size_t kMaxMessage = 16384;  // one whole WebSocket message
inline constexpr std::size_t kMaxSdp = 12288;      // an offer's or answer's session description
inline constexpr std::size_t kMaxCandidate = 512;  // one ICE candidate line
inline constexpr std::size_t kMaxMid = 32;         // the media id of a candidate
inline constexpr std::size_t kMaxHello = 1024;     // the session's hello
inline constexpr std::size_t kMaxKey = 64;         // the host's key fingerprint
inline constexpr std::size_t kTokenLength = 32;    // a seat's token (base64url, 192 bits)
inline constexpr std::size_t kMaxLink = 512;       // the join and spectate links
inline constexpr std::size_t kMaxText = 200;       // a reason or an error
inline constexpr std::size_t kMaxIceServers = 4;
inline constexpr std::size_t kMaxIceUrls = 4;
inline constexpr std::size_t kMaxIceText = 256;  // a URL, a username, a credential

// A member of a room: the host, the guest or a numbered spectator.
// Named on the wire "host", "guest", "spectator-1" ... "spectator-8".
enum class Peer : std::uint8_t { Host = 0, Guest = 1 };
inline constexpr std::size_t kMaxPeers = 2 + kMaxSpectators;
// Spectator n, from 1 to kMaxSpectators.
constexpr Peer spectator(std::size_t n) {
  return static_cast<Peer>(1 + n);
}
constexpr bool is_spectator(Peer peer) {
  return static_cast<std::uint8_t>(peer) >= 2;
}
constexpr std::size_t index_of(Peer peer) {
  return static_cast<std::uint8_t>(peer);
}
std::string peer_name(Peer peer);
std::optional<Peer> parse_peer(std::string_view name);

// A room code in its upper-case form, when `text` is one (any case).
std::optional<std::string> normalize_code(std::string_view text);

// The messages from a member.
struct Host {
  std::string key;  // may be empty
  bool operator==(const Host&) const = default;
};
struct Join {
  std::string code;
  bool operator==(const Join&) const = default;
};
struct Spectate {
  std::string code;
  bool operator==(const Spectate&) const = default;
};
struct Resume {
  std::string code;
  std::string token;
  bool operator==(const Resume&) const = default;
};
struct Leave {
  bool operator==(const Leave&) const = default;
};

// Connection set-up between two members, either way: `peer` is the member
// it goes to (from a member) or comes from (from the lobby).
enum class SignalKind : std::uint8_t { Offer, Answer, Candidate, Hello };
struct Signal {
  SignalKind kind = SignalKind::Offer;
  Peer peer = Peer::Host;
  std::string text;  // the sdp, the candidate ("" ends the candidates) or the hello
  std::string mid;   // a candidate's media id, else ""
  bool operator==(const Signal&) const = default;
};

using MemberMessage = std::variant<Host, Join, Spectate, Resume, Leave, Signal>;

// The messages from the lobby.
struct IceServer {  // as the browser's RTCIceServer
  std::vector<std::string> urls;
  std::string username;    // "" for STUN
  std::string credential;  // "" for STUN
  bool operator==(const IceServer&) const = default;
};
struct Welcome {
  std::string code;
  Peer you = Peer::Host;
  std::string token;     // for resume, within the room's life
  std::string key;       // the host's key fingerprint, as the host gave it
  std::string join;      // the link a guest opens: .../#join=CODE
  std::string spectate;  // the link a spectator opens: .../#spectate=CODE
  std::vector<IceServer> ice;
  bool resumed = false;
  bool operator==(const Welcome&) const = default;
};
enum class MemberState : std::uint8_t { Joined, Away, Back, Left };
struct Member {
  Peer peer = Peer::Guest;
  MemberState state = MemberState::Joined;
  bool operator==(const Member&) const = default;
};
struct Closed {
  std::string reason;
  bool operator==(const Closed&) const = default;
};
struct Error {
  std::string error;
  bool operator==(const Error&) const = default;
};

using LobbyMessage = std::variant<Welcome, Member, Signal, Closed, Error>;

// A refusal: one line saying what is wrong.
struct Refusal {
  std::string reason;
};

// Parse one WebSocket message. Anything but a valid message is refused.
std::variant<MemberMessage, Refusal> parse_member_message(std::string_view text);
std::variant<LobbyMessage, Refusal> parse_lobby_message(std::string_view text);

// The JSON of a message. The fields must be within their limits (the parse
// functions accept everything these produce from valid fields).
std::string encode_member_message(const MemberMessage& message);
std::string encode_lobby_message(const LobbyMessage& message);

// The limits and names above as one JSON object, for the page's scripts.
std::string protocol_json();

}  // namespace net::lobby

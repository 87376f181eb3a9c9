#pragma once
// The messages of online play and their byte layout. One message is one
// packet; every packet from the network goes through decode(), which accepts
// only a complete, well-formed message of one of these kinds and nothing
// more, so the rest of the program never sees unchecked bytes.
//
// Layout: a type byte, then the fields in order; integers little-endian,
// strings as a length byte and their bytes.
//   Hello    u16 protocol, u64 data hash, string program version (guest -> host)
//   Welcome  nothing (host -> guest: the hello was accepted)
//   Refuse   string reason (host -> guest, then the host disconnects it)
//   Reads    u32 index of the first read, u8 run count (1..kMaxRuns), runs:
//            u32 empty reads, u8 key length (0..2), the key (host -> guest)
//   Check    u32 read index, u64 screen hash (host -> guest)
//   Keys     u8 count (1..kMaxKeys), events: u8 kind, u8 key length (0..2),
//            the key (guest -> host)
//   Alive    u16 quiet ms: how long the sender has heard nothing from the
//            receiver, at most 65535 (either way, twice a second, and once
//            more when the sender gives the link up: a side whose words no
//            longer arrive learns it from the other's); u32 reads: how many
//            read results the sender has received (a guest's: the host
//            forgets those; a host's: 0)
//   Stop     u8 reason (either way: the sender's game ends)
//   Join     u8 role, u64 session secret, u32 reads already received
//            (guest -> host, right behind the hello)
//   Status   u8 who paused (0 nobody, 1 the host, 2 the guest), u8 spectators
//            (host -> guest and spectators, when either changes)
//   Picture  u8 flags (1: the last part of a picture, 2: a palette follows;
//            no other bit), the palette's 16 values (0..63) when flagged,
//            u8 row count, the rows: each u16 y (0..349, each above the one
//            before) and its 640 colour numbers in runs: a byte
//            n < 128 is followed by n + 1 numbers two a byte (high half
//            first, an odd count's last low half 0), a byte n >= 128 by one
//            number (0..15) that stands n - 127 times; the runs cover the
//            row exactly (host -> spectators)
//
// The hello keeps the layout of every protocol version, so that either
// side of a mismatch can still read the other's version and give a reason.
//
// Before any of this the guest asks the host's port for a cookie with a
// knock datagram outside the transport (see Link); the cookie, a keyed hash
// of the guest's address, goes with its connection request, so that only an
// address that can hear the host takes a connection slot.
//   Knock    the magic, u8 1, zero bytes up to kKnockSize
//   Cookie   the magic, u8 2, u32 cookie (shorter than a knock: it can
//            never amplify what a forged sender asks for)

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "contract/key_event.h"
#include "contract/platform.h"
#include "contract/screen.h"

namespace net {

inline constexpr std::uint16_t kProtocolVersion = 4;
inline constexpr std::size_t kMaxMessage = 512;  // bytes; larger packets are dropped
inline constexpr std::size_t kMaxRuns = 32;
inline constexpr std::size_t kMaxKeys = 32;
inline constexpr std::size_t kMaxText = 120;
inline constexpr std::uint32_t kMaxEmptyRun = 100'000'000;

struct Hello {
  std::uint16_t protocol = kProtocolVersion;
  std::uint64_t data_hash = 0;
  std::string program_version;
  bool operator==(const Hello&) const = default;
};
struct Welcome {
  bool operator==(const Welcome&) const = default;
};
struct Refuse {
  std::string reason;
  bool operator==(const Refuse&) const = default;
};
// `empties` reads that found nothing, then one read that returned `key`
// (none when `key` is empty).
struct ReadRun {
  std::uint32_t empties = 0;
  contract::KeyString key;
  bool operator==(const ReadRun&) const = default;
};
struct Reads {
  std::uint32_t first = 0;
  std::vector<ReadRun> runs;
  bool operator==(const Reads&) const = default;
};
struct Check {
  std::uint32_t read = 0;
  std::uint64_t hash = 0;
  bool operator==(const Check&) const = default;
};
struct Keys {
  std::vector<contract::KeyEvent> events;
  bool operator==(const Keys& other) const;
};
struct Alive {
  std::uint16_t quiet_ms = 0;
  std::uint32_t reads = 0;
  bool operator==(const Alive&) const = default;
};
// Finished: the host's program ended itself (a spectator's window closes
// with it, as the guest's program ends by itself).
enum class StopReason : std::uint8_t { Ended = 0, OutOfStep = 1, FellBehind = 2, Finished = 3 };
struct Stop {
  StopReason reason = StopReason::Ended;
  bool operator==(const Stop&) const = default;
};

enum class Role : std::uint8_t { Player = 0, Spectator = 1 };
struct Join {
  Role role = Role::Player;
  std::uint64_t secret = 0;  // a player's resumed connection brings the same
  std::uint32_t from = 0;    // the first read result the guest still needs
  bool operator==(const Join&) const = default;
};
enum class PausedBy : std::uint8_t { Nobody = 0, Host = 1, Guest = 2 };
struct Status {
  PausedBy paused_by = PausedBy::Nobody;
  std::uint8_t spectators = 0;
  bool operator==(const Status&) const = default;
};

// One row of the host's picture: its colour numbers, 0..15.
struct PictureRow {
  std::uint16_t y = 0;
  std::array<std::uint8_t, contract::kScreenWidth> pixels{};
  bool operator==(const PictureRow&) const = default;
};
using Palette = std::array<std::uint8_t, 16>;
struct Picture {
  bool last = false;               // the picture is whole once this part is in
  std::optional<Palette> palette;  // when it changed
  std::vector<PictureRow> rows;
  bool operator==(const Picture&) const = default;
};
// The bytes a picture's header and each of its rows take in its message.
inline constexpr std::size_t kPictureHeader = 3;
inline constexpr std::size_t kMaxPictureRows = 255;
std::size_t picture_row_size(const PictureRow& row);

using Message =
    std::variant<Hello, Welcome, Refuse, Reads, Check, Keys, Alive, Stop, Join, Status, Picture>;

// Lambdas as one visitor of a message: std::visit(Overloaded{...}, message).
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

inline constexpr std::size_t kKnockSize = 32;
// The knock's bytes.
std::vector<std::uint8_t> encode_knock();
bool is_knock(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_cookie(std::uint32_t cookie);
// The cookie in a host's answer to a knock, or nothing.
std::optional<std::uint32_t> decode_cookie(std::span<const std::uint8_t> bytes);

// The bytes of a message. Its fields must be within the limits above (the
// senders keep them); a run with no empties and no key is never sent.
std::vector<std::uint8_t> encode(const Message& message);

// The message in `bytes`, or nothing when they are not exactly one valid
// message: unknown type, short or trailing bytes, a count or length out of
// range, a key string that no read returns, text that is not printable ASCII.
std::optional<Message> decode(std::span<const std::uint8_t> bytes);

}  // namespace net

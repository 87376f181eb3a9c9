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
//   Alive    nothing (either way, when nothing else was sent for a while)
//   Stop     u8 reason (either way: the sender's game ends)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "contract/key_event.h"
#include "contract/platform.h"

namespace platform::net {

inline constexpr std::uint16_t kProtocolVersion = 1;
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
  KeyString key;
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
  std::vector<KeyEvent> events;
  bool operator==(const Keys& other) const;
};
struct Alive {
  bool operator==(const Alive&) const = default;
};
enum class StopReason : std::uint8_t { Ended = 0, OutOfStep = 1 };
struct Stop {
  StopReason reason = StopReason::Ended;
  bool operator==(const Stop&) const = default;
};

using Message = std::variant<Hello, Welcome, Refuse, Reads, Check, Keys, Alive, Stop>;

// The bytes of a message. Its fields must be within the limits above (the
// senders keep them); a run with no empties and no key is never sent.
std::vector<std::uint8_t> encode(const Message& message);

// The message in `bytes`, or nothing when they are not exactly one valid
// message: unknown type, short or trailing bytes, a count or length out of
// range, a key string that no read returns, text that is not printable ASCII.
std::optional<Message> decode(std::span<const std::uint8_t> bytes);

}  // namespace platform::net

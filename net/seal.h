#pragma once
// The frames of a sealed link (secure_link.h) and the sealing of one
// message: its layout, its nonce, and the rule that nothing is taken twice.
//
// Layout; the first byte tells a frame from a message in the clear
// (net_message.h), whose types are 1 to 10:
//   Offer   0xA1, u8 version (1), the guest's public key (32 bytes)
//   Answer  0xA2, u8 version (1), the host's public key (32 bytes)
//   Sealed  0xA3, u32 counter (little-endian: its low 32 bits), the message
//           sealed with ChaCha20-Poly1305 (IETF): as many bytes as it has,
//           and a 16-byte tag
// The offer and the answer go on the reliable channel. A sealed message's
// nonce is its channel (0 reliable, 1 unreliable), three zero bytes and its
// whole 64-bit counter; each channel counts from 0 each way and each way
// has its own key, so no nonce is used twice under a key. The receiver
// takes the counter nearest to those it has seen with those low bits (the
// next one up on the reliable channel), and a frame opens only under its
// right counter. The frame's first five bytes are its additional data. On
// the reliable channel the counters must rise; on the unreliable one, which
// may reorder, a counter is taken once, and only among the last
// kReplayWindow.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/key_exchange.h"
#include "net/net_link.h"

namespace net {

inline constexpr std::uint8_t kFrameVersion = 1;
inline constexpr std::size_t kSealOverhead = 1 + 4 + 16;  // type, counter, tag
inline constexpr std::uint64_t kReplayWindow = 64;

struct Frame {
  enum class Kind : std::uint8_t { Offer = 0xA1, Answer = 0xA2, Sealed = 0xA3 };
  Kind kind = Kind::Offer;
  PublicKey key{};                       // Offer, Answer
  std::uint32_t counter = 0;             // Sealed: the low 32 bits
  std::span<const std::uint8_t> sealed;  // Sealed: the message's bytes and the tag
};

// Whether `bytes` are meant as a frame (rather than a message in the clear).
bool is_frame(std::span<const std::uint8_t> bytes);
// The frame in `bytes`, or nothing when they are not exactly one: an
// unknown type or version, short or trailing bytes, a sealed message
// with nothing in it. A Sealed frame's `sealed` points into `bytes`.
std::optional<Frame> decode_frame(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_offer(const PublicKey& key);
std::vector<std::uint8_t> encode_answer(const PublicKey& key);

// The unreliable channel's counters seen: a counter is taken once, and none
// older than the last kReplayWindow.
class ReplayWindow {
 public:
  bool take(std::uint64_t counter);
  // The counter with these low 32 bits nearest to the highest taken.
  std::uint64_t nearest(std::uint32_t low) const;

 private:
  std::uint64_t top_ = 0;   // the highest counter taken, plus one (0: none yet)
  std::uint64_t seen_ = 0;  // bit i: counter top_ - 1 - i was taken
};

// Both ways of one sealed connection.
class SealedPeer {
 public:
  explicit SealedPeer(const SessionKeys& keys) : keys_(keys) {}
  // The Sealed frame of `message` on `channel`.
  std::vector<std::uint8_t> seal(Channel channel, std::span<const std::uint8_t> message);
  // The message in a Sealed frame that came on `channel`, or nothing when it
  // was not sealed by the other side for that channel, or was taken before.
  std::optional<std::vector<std::uint8_t>> open(Channel channel, const Frame& frame);

 private:
  SessionKeys keys_;
  std::array<std::uint64_t, 2> sent_{};  // per channel
  std::uint64_t reliable_next_ = 0;      // the least counter the reliable channel takes
  ReplayWindow unreliable_;
};

}  // namespace net

#pragma once
// The WebRTC conventions of play by code, which the page and the desktop
// both keep: what one member's peer connection looks like to the other's.
//
// The member (a guest or a spectator) makes the offer, the host answers;
// after a drop the member makes a new peer connection and offers again,
// which replaces its old one. Each connection carries exactly three data
// channels, made on both sides before the offer (negotiated, with fixed
// ids, so no in-band announcement can add or rename one), binary messages
// only, and nothing else (no audio, no video):
//   id 0  "reliable"    ordered, reliable: every message of the session
//   id 1  "unreliable"  unordered, maxRetransmits 0: the keep-alives
//   id 2  "probe"       unordered, maxRetransmits 0: round trip probes, a
//                       message of 1 to kMaxProbe bytes whose first byte is
//                       kProbe, sent straight back with it made kProbeReply
// A message on channels 0 and 1 holds one whole message of the session
// (net/net_message.h), at most kMaxChannelMessage bytes; anything else on a
// channel is dropped and counted. docs/online.md says all this in prose.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace net::lobby {

inline constexpr std::string_view kReliableLabel = "reliable";
inline constexpr std::uint16_t kReliableId = 0;
inline constexpr std::string_view kUnreliableLabel = "unreliable";
inline constexpr std::uint16_t kUnreliableId = 1;
inline constexpr std::string_view kProbeLabel = "probe";
inline constexpr std::uint16_t kProbeId = 2;
inline constexpr std::size_t kMaxChannelMessage = 1024;
inline constexpr std::uint8_t kProbe = 'P';
inline constexpr std::uint8_t kProbeReply = 'Q';
inline constexpr std::size_t kMaxProbe = 16;

}  // namespace net::lobby

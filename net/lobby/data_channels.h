#pragma once
// The WebRTC conventions of play by code, which the page and the desktop
// both keep: what one member's peer connection looks like to the other's.
//
// The guest (or spectator) makes the offer, the host answers; after a drop
// the guest makes a new peer connection and offers again. Each connection
// carries exactly two data channels, made on both sides before the offer
// (negotiated, with fixed ids, so no in-band announcement can add or rename
// one) and nothing else (no audio, no video):
//   id 0  kReliableLabel    ordered, reliable: every message of the session
//   id 1  kUnreliableLabel  unordered, maxRetransmits 0: the keep-alives
// One data channel message holds one whole message of the session
// (net/net_message.h), at most kMaxChannelMessage bytes; a longer one is
// dropped and counted. The session's own hello and join then go over the
// reliable channel as on any link; the lobby's `hello` is not used for it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace net::lobby {

inline constexpr std::string_view kReliableLabel = "murgolax.reliable";
inline constexpr std::uint16_t kReliableId = 0;
inline constexpr std::string_view kUnreliableLabel = "murgolax.unreliable";
inline constexpr std::uint16_t kUnreliableId = 1;
inline constexpr std::size_t kMaxChannelMessage = 1024;

}  // namespace net::lobby

#pragma once
// The one place that writes ENet's private peer state.
//
// ENet doubles a reliable packet's resend time at every loss and has no call
// to bound it: enet_peer_timeout() sets only when a peer is given up, and
// the resend time of each queued command (ENetOutgoingCommand's
// roundTripTimeout) and the peer's next check (ENetPeer's nextTimeout) are
// fields of its internal lists. A game sends little and loses packets by
// chance, not by congestion, so after a few losses in a row the whole
// reliable channel would wait seconds for one packet. This brings every
// unacknowledged packet of every connected or connecting peer (and of every
// half-made connection whose request carried `proven` as its data) within
// [`shortest`, `longest`] (twice the round trip inside those bounds) and the
// peer's next check to the earliest of them.
//
// Checked against ENet 1.3.17 (Debian 12): the build refuses another version
// until it has been checked again, and tests/net_unit/enet_resends_test.cpp
// fails when the resends stop following these bounds.

#include <cstdint>

struct _ENetHost;

namespace net {

void bound_resend_times(_ENetHost* host, std::uint32_t shortest_ms, std::uint32_t longest_ms,
                        std::uint32_t proven);

}  // namespace net

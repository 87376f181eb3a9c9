#include "net/enet_resends.h"

#include <enet/enet.h>

#include <algorithm>

static_assert(ENET_VERSION == ENET_VERSION_CREATE(1, 3, 17),
              "bound_resend_times() writes ENet's private peer state: check it against this "
              "version of ENet, then change this line");

namespace net {

void bound_resend_times(ENetHost* host, std::uint32_t shortest_ms, std::uint32_t longest_ms,
                        std::uint32_t proven) {
  for (std::size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer& peer = host->peers[i];
    // A connection a stranger asked for keeps ENet's own slow resends: its
    // answers go to an address that has not shown it is really there.
    const bool answering =
        peer.state == ENET_PEER_STATE_CONNECTED || peer.state == ENET_PEER_STATE_CONNECTING ||
        peer.state == ENET_PEER_STATE_DISCONNECT_LATER ||
        (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer.eventData == proven);
    if (!answering || enet_list_empty(&peer.sentReliableCommands)) {
      continue;
    }
    // With bounds 100 and 500, a 40 ms round trip gives 80, raised to 100; shortest_ms must not
    // exceed longest_ms.
    const enet_uint32 bound =
        std::clamp<enet_uint32>(2 * peer.roundTripTime, shortest_ms, longest_ms);
    bool first = true;
    for (ENetListIterator it = enet_list_begin(&peer.sentReliableCommands);
         it != enet_list_end(&peer.sentReliableCommands); it = enet_list_next(it)) {
      // The cast holds because the list node is the command's first member.
      auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
      command->roundTripTimeout = std::min(command->roundTripTimeout, bound);
      const enet_uint32 due = command->sentTime + command->roundTripTimeout;
      // The first command replaces the old check time; the signed difference keeps the order when
      // the 32-bit clock wraps.
      if (first || static_cast<std::int32_t>(due - peer.nextTimeout) < 0) peer.nextTimeout = due;
      first = false;
    }
  }
}

}  // namespace net

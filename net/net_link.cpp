#include "net/net_link.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace platform::net {

namespace {

// ENet gives up on a peer when what it sent stays unacknowledged this long.
// Its retransmissions back off exponentially, so on a lossy line one packet
// can take several seconds: the players' own rule (net_play.h) goes by
// silence instead, and this only catches a peer that hears but never answers.
constexpr enet_uint32 kTimeoutMs = 15000;
constexpr enet_uint32 kPingMs = 500;
// ENet doubles a packet's resend time at every loss, and checks a peer's
// resends only when the oldest one is due: after a few losses in a row the
// whole reliable channel waits seconds for one packet. A game sends little,
// and its packets are lost by chance, not by congestion, so resends come
// at least this often.
constexpr enet_uint32 kResendMinMs = 100;
constexpr enet_uint32 kResendMaxMs = 400;

// Channel 0 is reliable and ordered; keep-alives go unsequenced on channel
// 1, so that they never wait behind a resend.
constexpr enet_uint8 kReliable = 0;
constexpr enet_uint8 kUnreliable = 1;
constexpr std::size_t kChannels = 2;

void start_enet() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) throw NetError("the network library cannot start");
  });
}

Link::PeerId id_of(const ENetPeer* peer) {
  return static_cast<Link::PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
}

void limit(ENetHost* host) {
  // Fragments of a larger packet are never assembled into more than this;
  // what waits for an earlier lost packet is bounded too, with room for
  // several seconds of play on a bad line.
  host->maximumPacketSize = kMaxMessage * 4;
  host->maximumWaitingData = std::size_t{4} << 20;
}

// Brings every unacknowledged packet's resend time within the bounds above,
// and the peer's next check to the earliest of them.
void bound_resends(ENetHost* host) {
  for (std::size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer& peer = host->peers[i];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || enet_list_empty(&peer.sentReliableCommands))
      continue;
    const enet_uint32 bound =
        std::clamp<enet_uint32>(2 * peer.roundTripTime, kResendMinMs, kResendMaxMs);
    bool first = true;
    for (ENetListIterator it = enet_list_begin(&peer.sentReliableCommands);
         it != enet_list_end(&peer.sentReliableCommands); it = enet_list_next(it)) {
      auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
      command->roundTripTimeout = std::min(command->roundTripTimeout, bound);
      const enet_uint32 due = command->sentTime + command->roundTripTimeout;
      if (first || static_cast<std::int32_t>(due - peer.nextTimeout) < 0) peer.nextTimeout = due;
      first = false;
    }
  }
}

}  // namespace

std::unique_ptr<Link> Link::listen(const std::string& bind, std::uint16_t port, int peers) {
  start_enet();
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  if (!bind.empty() && enet_address_set_host_ip(&address, bind.c_str()) != 0) {
    throw NetError("'" + bind + "' is not a local IPv4 address");
  }
  ENetHost* host = enet_host_create(&address, static_cast<std::size_t>(peers), kChannels, 0, 0);
  if (host == nullptr) {
    throw NetError("cannot listen on UDP port " + std::to_string(port) +
                   (bind.empty() ? "" : " of " + bind) + ": is it in use?");
  }
  limit(host);
  return std::unique_ptr<Link>(new Link(host));
}

std::unique_ptr<Link> Link::connect(const std::string& name, std::uint16_t port) {
  start_enet();
  ENetAddress address{};
  address.port = port;
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    throw NetError("cannot find the host '" + name + "'");
  }
  ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (host == nullptr) throw NetError("cannot open a UDP socket");
  limit(host);
  std::unique_ptr<Link> link(new Link(host));
  ENetPeer* peer = enet_host_connect(host, &address, kChannels, 0);
  if (peer == nullptr) throw NetError("cannot start a connection");
  enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, 5000, 5000);  // an answer to the connection
  peer->data = reinterpret_cast<void*>(std::uintptr_t{link->next_id_++});
  return link;
}

Link::~Link() {
  enet_host_destroy(host_);
}

ENetPeer* Link::find(PeerId peer) const {
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* p = &host_->peers[i];
    if (p->state != ENET_PEER_STATE_DISCONNECTED && id_of(p) == peer) return p;
  }
  return nullptr;
}

std::vector<Link::Event> Link::service(std::chrono::milliseconds wait) {
  std::vector<Event> events;
  ENetEvent e;
  auto timeout = static_cast<enet_uint32>(wait.count() < 0 ? 0 : wait.count());
  while (enet_host_service(host_, &e, timeout) > 0) {
    timeout = 0;  // only the first event is waited for
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (e.peer->data == nullptr)
          e.peer->data = reinterpret_cast<void*>(std::uintptr_t{next_id_++});
        enet_peer_timeout(e.peer, ENET_PEER_TIMEOUT_LIMIT, kTimeoutMs / 2, kTimeoutMs);
        enet_peer_ping_interval(e.peer, kPingMs);
        // The game sends little; ENet's throttle would shrink what may be in
        // flight on a lossy line until everything waits for one resend.
        enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
        last_heard_[id_of(e.peer)] = enet_time_get();
        events.push_back({Event::Kind::Joined, id_of(e.peer), Alive{}});
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        std::optional<Message> message;
        if (e.packet->dataLength <= kMaxMessage) {
          message = decode({e.packet->data, e.packet->dataLength});
        }
        // Only a keep-alive may come unreliably: nothing else may be lost.
        if (message && (e.channelID == kUnreliable) != std::holds_alternative<Alive>(*message)) {
          message.reset();
        }
        enet_packet_destroy(e.packet);
        last_heard_[id_of(e.peer)] = enet_time_get();
        if (message) {
          events.push_back({Event::Kind::Received, id_of(e.peer), std::move(*message)});
        } else {
          ++dropped_;
        }
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        last_heard_.erase(id_of(e.peer));
        last_total_.erase(id_of(e.peer));
        events.push_back({Event::Kind::Left, id_of(e.peer), Alive{}});
        e.peer->data = nullptr;
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  note_traffic();
  bound_resends(host_);
  return events;
}

void Link::note_traffic() {
  // ENet adds every datagram of a peer to its incoming total, and sets the
  // totals back to 0 once a second: a total that changed and is not 0 means
  // something came. (Its own receive time only follows acknowledgements,
  // which stop while the other side's packets wait for a lost one.)
  const enet_uint32 now = enet_time_get();
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& p = host_->peers[i];
    if (p.state == ENET_PEER_STATE_DISCONNECTED || p.data == nullptr) continue;
    std::uint32_t& seen = last_total_[id_of(&p)];
    if (p.incomingDataTotal != 0 && p.incomingDataTotal != seen) last_heard_[id_of(&p)] = now;
    seen = p.incomingDataTotal;
  }
}

void Link::send(PeerId peer, const Message& message) {
  ENetPeer* p = find(peer);
  if (p == nullptr || p->state != ENET_PEER_STATE_CONNECTED) return;
  const std::vector<std::uint8_t> bytes = encode(message);
  const bool alive = std::holds_alternative<Alive>(message);
  ENetPacket* packet = enet_packet_create(
      bytes.data(), bytes.size(), alive ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
  if (packet != nullptr && enet_peer_send(p, alive ? kUnreliable : kReliable, packet) != 0)
    enet_packet_destroy(packet);
}

void Link::flush() {
  enet_host_flush(host_);
  bound_resends(host_);
}

void Link::disconnect(PeerId peer, bool now) {
  ENetPeer* p = find(peer);
  if (p == nullptr) return;
  if (now) {
    enet_peer_disconnect_now(p, 0);
    p->data = nullptr;
  } else {
    enet_peer_disconnect_later(p, 0);
  }
}

void Link::linger(std::chrono::milliseconds quiet, std::chrono::milliseconds alive_every) {
  enet_uint32 last_alive = enet_time_get();
  for (;;) {
    if (enet_time_get() - last_alive >= static_cast<enet_uint32>(alive_every.count())) {
      // The other side may wait for a resend, and must not take that for silence.
      last_alive = enet_time_get();
      for (std::size_t i = 0; i < host_->peerCount; ++i) {
        const ENetPeer& p = host_->peers[i];
        if (p.state == ENET_PEER_STATE_CONNECTED && p.data != nullptr) send(id_of(&p), Alive{});
      }
    }
    bool waiting = false;  // a connection still open and still answering
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
      const ENetPeer& p = host_->peers[i];
      waiting =
          waiting ||
          (p.state != ENET_PEER_STATE_DISCONNECTED &&
           (p.state != ENET_PEER_STATE_DISCONNECT_LATER && p.state != ENET_PEER_STATE_CONNECTED
                ? true
                : quiet_for(id_of(&p)) < quiet));
    }
    if (!waiting) return;
    ENetEvent e;
    if (enet_host_service(host_, &e, 10) > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        last_heard_[id_of(e.peer)] = enet_time_get();
        enet_packet_destroy(e.packet);
      } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
        e.peer->data = nullptr;
      }
    }
    note_traffic();
    bound_resends(host_);
  }
}

std::uint16_t Link::port() const {
  ENetAddress address{};
  if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
  return address.port;
}

bool Link::in_flight(PeerId peer) const {
  const ENetPeer* p = find(peer);
  return p != nullptr && p->reliableDataInTransit > 0;
}

std::uint32_t Link::round_trip_ms(PeerId peer) const {
  const ENetPeer* p = find(peer);
  return p == nullptr ? 0 : p->roundTripTime;
}

}  // namespace platform::net

namespace platform::net {

std::chrono::milliseconds Link::quiet_for(PeerId peer) const {
  const ENetPeer* p = find(peer);
  if (p == nullptr) return std::chrono::milliseconds(0);
  const enet_uint32 now = enet_time_get();
  enet_uint32 quiet = now - p->lastReceiveTime;
  const auto seen = last_heard_.find(peer);
  if (seen != last_heard_.end()) quiet = std::min(quiet, now - seen->second);
  return std::chrono::milliseconds(quiet);
}

}  // namespace platform::net

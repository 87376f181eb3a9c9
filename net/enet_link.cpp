#include "net/enet_link.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "net/enet_resends.h"
#include "net/net_host.h"
#include "net/net_message.h"

namespace net {

// Room for the guest (or the guest coming back), the spectators, strangers'
// connections and requests without a cookie, all at once.
static_assert(1 + static_cast<int>(kMaxSpectators) + kStrangerSlots + kUncookiedSlots <=
              kHostSlots);

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// ENet gives up on a peer when what it sent stays unacknowledged this long.
// The players' own rule (net_play.h) goes by silence, much sooner; this only
// catches a peer that hears but never answers.
constexpr enet_uint32 kTimeoutMs = 15000;
constexpr enet_uint32 kPingMs = 500;
constexpr enet_uint32 kConnectMs = 5000;  // a connection request without an answer
constexpr enet_uint32 kResendMinMs = 100;
constexpr enet_uint32 kResendMaxMs = 400;
constexpr auto kKnockEvery = 250ms;
constexpr auto kCookieWait = 1000ms;  // then a first connection goes without
// What the host marks a connection request with (in its data, which ENet
// keeps as the peer's eventData): with a good cookie, or without.
constexpr enet_uint32 kProven = 1;
constexpr enet_uint32 kStranger = 0;
constexpr enet_uint32 kProvenHalfOpenMs = 2000;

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
  host->maximumPacketSize = kMaxPacket;
  host->maximumWaitingData = std::size_t{4} << 20;
}

bool half_open(const ENetPeer& peer) {
  return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
         peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// Whether a datagram of two bytes or more is addressed to no peer: a
// connection request (or junk, which ENet drops).
bool connection_request(std::span<const std::uint8_t> bytes) {
  const std::uint16_t header = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  return (header & ENET_PROTOCOL_MAXIMUM_PEER_ID) == ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

// ENet hands its intercept only the host: which Link it belongs to.
std::mutex links_lock;
std::map<const ENetHost*, EnetLink*>& links() {
  static std::map<const ENetHost*, EnetLink*> map;
  return map;
}

}  // namespace

EnetLink::EnetLink(ENetHost* host) : host_(host) {
  limit(host);
  host->intercept = &EnetLink::intercept;
  const std::lock_guard<std::mutex> lock(links_lock);
  links()[host] = this;
}

EnetLink::~EnetLink() {
  {
    const std::lock_guard<std::mutex> lock(links_lock);
    links().erase(host_);
  }
  enet_host_destroy(host_);
}

std::unique_ptr<EnetLink> EnetLink::listen(const std::string& bind, std::uint16_t port, int peers) {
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
  return std::unique_ptr<EnetLink>(new EnetLink(host));
}

std::unique_ptr<EnetLink> EnetLink::connect(const std::string& name, std::uint16_t port) {
  start_enet();
  ENetAddress address{};
  address.port = port;
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    throw NetError("cannot find the host '" + name + "'");
  }
  // Bound at once, to a port of the system's choosing: port() holds from the start.
  ENetAddress local{};
  local.host = ENET_HOST_ANY;
  ENetHost* host = enet_host_create(&local, 1, kChannels, 0, 0);
  if (host == nullptr) throw NetError("cannot open a UDP socket");
  std::unique_ptr<EnetLink> link(new EnetLink(host));
  link->target_ = Target{};
  link->target_->ip = address.host;
  link->target_->port = address.port;
  return link;
}

void EnetLink::open() {
  if (!target_) return;
  if (target_->opened) {
    // A guest's way back after a drop: the old connection is forgotten and
    // a new one knocks for a new cookie (the host answered before: it knows
    // the knock).
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer& p = host_->peers[i];
      if (p.state != ENET_PEER_STATE_DISCONNECTED) drop(id_of(&p));
    }
    target_->cookie.reset();
    target_->requested = false;
    target_->may_skip_cookie = false;
  }
  target_->opened = true;
  target_->started = target_->next_knock = Clock::now();
  keep_connecting();
}

void EnetLink::keep_connecting() {
  if (!target_ || !target_->opened || target_->requested) return;
  Target& t = *target_;
  const auto now = Clock::now();
  const bool skip = t.may_skip_cookie && now - t.started >= kCookieWait;
  if (t.cookie || skip) {
    ENetAddress address{t.ip, t.port};
    ENetPeer* peer = enet_host_connect(host_, &address, kChannels, t.cookie.value_or(0));
    if (peer == nullptr) throw NetError("cannot start a connection");
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, kConnectMs, kConnectMs);
    peer->data = reinterpret_cast<void*>(std::uintptr_t{next_id_++});
    t.requested = true;
    return;
  }
  if (now < t.next_knock) return;
  t.next_knock = now + kKnockEvery;
  const std::vector<std::uint8_t> knock = encode_knock();
  ENetAddress address{t.ip, t.port};
  ENetBuffer buffer{const_cast<std::uint8_t*>(knock.data()), knock.size()};
  enet_socket_send(host_->socket, &address, &buffer, 1);
}

int EnetLink::intercept(ENetHost* host, ENetEvent*) {
  EnetLink* link = nullptr;
  {
    const std::lock_guard<std::mutex> lock(links_lock);
    const auto it = links().find(host);
    if (it != links().end()) link = it->second;
  }
  return link == nullptr ? 0 : link->screen_datagram();
}

// 1: the datagram was handled here (ENet never sees it), 0: ENet's.
int EnetLink::screen_datagram() {
  const std::span<const std::uint8_t> bytes(host_->receivedData, host_->receivedDataLength);
  const ENetAddress& from = host_->receivedAddress;
  if (target_) {
    // A guest takes only its host's cookie, and no connection request:
    // anything else is ENet's.
    if (const auto cookie = decode_cookie(bytes)) {
      if (from.host == target_->ip && from.port == target_->port && !target_->cookie) {
        target_->cookie = *cookie;
      }
      return 1;
    }
    return bytes.size() < 2 || connection_request(bytes) ? 1 : 0;
  }
  if (is_knock(bytes)) {
    const std::vector<std::uint8_t> answer =
        encode_cookie(cookies_.give(from.host, from.port, Clock::now()));
    ENetBuffer buffer{const_cast<std::uint8_t*>(answer.data()), answer.size()};
    enet_socket_send(host_->socket, &from, &buffer, 1);
    return 1;
  }
  if (bytes.size() < 2) return 1;
  if (!connection_request(bytes))
    return 0;  // for a connection: ENet checks its address and session
  const std::uint16_t header = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  const std::size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
  ENetProtocolConnect connect;
  if (bytes.size() < at + sizeof connect) return 1;
  std::memcpy(&connect, bytes.data() + at, sizeof connect);
  if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) {
    return 1;
  }
  // A guest of an older version brings no cookie (0); any other that is not
  // good (made up, taken before, too old, given to another address) comes
  // from no one the host should answer.
  // The room first: a request turned away for the time being comes again
  // with the same cookie.
  const std::uint32_t cookie = ENET_NET_TO_HOST_32(connect.data);
  const bool proven = cookie != 0;
  if (!room_for_stranger(from.host, proven)) return 1;
  if (proven && !cookies_.take(from.host, from.port, cookie, Clock::now())) return 1;
  connect.data = ENET_HOST_TO_NET_32(proven ? kProven : kStranger);
  std::memcpy(host_->receivedData + at, &connect, sizeof connect);
  return 0;
}

bool EnetLink::room_for_stranger(std::uint32_t ip, bool proven) const {
  int strangers = 0, from_ip = 0, unproven = 0;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& p = host_->peers[i];
    if (p.state == ENET_PEER_STATE_DISCONNECTED) continue;
    if (p.data != nullptr && members_.count(id_of(&p)) != 0) continue;
    if (half_open(p) && p.eventData != kProven) {
      ++unproven;  // forged ones among them: they have places of their own
      continue;
    }
    ++strangers;
    from_ip += p.address.host == ip ? 1 : 0;
  }
  if (!proven && unproven >= kUncookiedSlots) return false;
  return strangers < kStrangerSlots && from_ip < kStrangerSlotsPerAddress;
}

void EnetLink::expire_half_open() {
  const enet_uint32 now = enet_time_get();
  std::map<const ENetPeer*, std::uint32_t> still;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& p = host_->peers[i];
    if (!half_open(p)) continue;
    const auto seen = half_open_since_.find(&p);
    const std::uint32_t since = seen == half_open_since_.end() ? now : seen->second;
    const enet_uint32 limit =
        p.eventData == kProven ? kProvenHalfOpenMs : static_cast<enet_uint32>(kHalfOpen.count());
    if (now - since >= limit) {
      enet_peer_reset(&p);  // silently: nothing more goes to that address
    } else {
      still[&p] = since;
    }
  }
  half_open_since_ = std::move(still);
}

ENetPeer* EnetLink::find(PeerId peer) const {
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* p = &host_->peers[i];
    if (p->state != ENET_PEER_STATE_DISCONNECTED && id_of(p) == peer) return p;
  }
  return nullptr;
}

std::vector<Link::Event> EnetLink::receive(std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  std::vector<Event> events;
  for (;;) {
    keep_connecting();
    // The host's cookie makes no event to end the wait: while knocking,
    // the wait goes in short steps, so that the request follows the cookie.
    const bool knocking = target_ && target_->opened && !target_->requested;
    auto step = std::max(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()),
                         std::chrono::milliseconds(0));
    if (knocking) step = std::min(step, std::chrono::milliseconds(2));
    serve(step, events);
    if (!events.empty() || !knocking || Clock::now() >= until) break;
  }
  return events;
}

void EnetLink::serve(std::chrono::milliseconds wait, std::vector<Event>& events) {
  ENetEvent e;
  auto timeout = static_cast<enet_uint32>(wait.count());
  for (;;) {
    if (enet_host_service(host_, &e, timeout) <= 0) {
      // A wait that ran out returns before reading the socket: when this
      // process was stopped or suspended in it, what came meanwhile is still
      // there, and must count before anyone is thought silent. One more look.
      if (timeout == 0) break;
      timeout = 0;
      continue;
    }
    timeout = 0;  // only the first event is waited for
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (e.peer->data == nullptr)
          e.peer->data = reinterpret_cast<void*>(std::uintptr_t{next_id_++});
        half_open_since_.erase(e.peer);
        enet_peer_timeout(e.peer, ENET_PEER_TIMEOUT_LIMIT, kTimeoutMs / 2, kTimeoutMs);
        enet_peer_ping_interval(e.peer, kPingMs);
        // The game sends little; ENet's throttle would shrink what may be in
        // flight on a lossy line until everything waits for one resend.
        enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
        last_heard_[id_of(e.peer)] = enet_time_get();
        events.push_back({Event::Kind::Joined, id_of(e.peer), Channel::Reliable, {}, false, ""});
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        last_heard_[id_of(e.peer)] = enet_time_get();
        if (e.packet->dataLength <= kMaxPacket && e.channelID < kChannels) {
          const std::uint8_t* data = e.packet->data;
          events.push_back({Event::Kind::Received, id_of(e.peer),
                            e.channelID == kReliable ? Channel::Reliable : Channel::Unreliable,
                            std::vector<std::uint8_t>(data, data + e.packet->dataLength), false,
                            ""});
        } else {
          ++dropped_;
        }
        enet_packet_destroy(e.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (e.peer->data == nullptr) break;  // a request that never became a connection
        members_.erase(id_of(e.peer));
        last_heard_.erase(id_of(e.peer));
        last_total_.erase(id_of(e.peer));
        events.push_back({Event::Kind::Left, id_of(e.peer), Channel::Reliable, {}, false, ""});
        e.peer->data = nullptr;
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  expire_half_open();
  note_traffic();
  bound_resend_times(host_, kResendMinMs, kResendMaxMs, kProven);
}

void EnetLink::note_traffic() {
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

void EnetLink::send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  ENetPeer* p = find(peer);
  if (p == nullptr || p->state != ENET_PEER_STATE_CONNECTED) return;
  const bool reliable = channel == Channel::Reliable;
  ENetPacket* packet =
      enet_packet_create(bytes.data(), bytes.size(),
                         reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
  if (packet != nullptr && enet_peer_send(p, reliable ? kReliable : kUnreliable, packet) != 0)
    enet_packet_destroy(packet);
}

void EnetLink::flush() {
  enet_host_flush(host_);
  bound_resend_times(host_, kResendMinMs, kResendMaxMs, kProven);
}

void EnetLink::close(PeerId peer) {
  if (ENetPeer* p = find(peer)) enet_peer_disconnect_later(p, 0);
}

void EnetLink::admit(PeerId peer) {
  if (find(peer) != nullptr) members_.insert(peer);
}

void EnetLink::drop(PeerId peer) {
  ENetPeer* p = find(peer);
  if (p == nullptr) return;
  members_.erase(peer);
  last_heard_.erase(peer);
  last_total_.erase(peer);
  p->data = nullptr;
  enet_peer_reset(p);
}

void EnetLink::farewell(std::chrono::milliseconds quiet) {
  const auto start = Clock::now();
  enet_host_flush(host_);
  for (;;) {
    const enet_uint32 now = enet_time_get();
    bool waiting = false;
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
      const ENetPeer& p = host_->peers[i];
      if (p.state != ENET_PEER_STATE_CONNECTED ||
          (p.reliableDataInTransit == 0 && enet_list_empty(&p.outgoingCommands))) {
        continue;
      }
      // ENet's receive time follows the peer's acknowledgements.
      const auto patience = static_cast<enet_uint32>(quiet.count()) +
                            std::min<enet_uint32>(2 * p.roundTripTime, 1000);
      waiting = waiting || now - p.lastReceiveTime < patience;
    }
    if (!waiting || Clock::now() - start >= kFarewellMost) break;
    ENetEvent e;
    if (enet_host_service(host_, &e, 5) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
      enet_packet_destroy(e.packet);
    }
    // Within a farewell a lost packet is sent again sooner.
    bound_resend_times(host_, 20, 50, kProven);
  }
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& p = host_->peers[i];
    if (p.state == ENET_PEER_STATE_DISCONNECTED) continue;
    // A disconnect makes ENet on the other side throw away what it has
    // received and not yet handed on: it follows only what has arrived.
    if (p.state == ENET_PEER_STATE_CONNECTED && p.reliableDataInTransit == 0) {
      enet_peer_disconnect_now(&p, 0);
    } else {
      enet_peer_reset(&p);
    }
  }
  enet_host_flush(host_);
}

std::uint16_t EnetLink::port() const {
  ENetAddress address{};
  if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
  return address.port;
}

std::optional<int> EnetLink::descriptor() const {
  return static_cast<int>(host_->socket);
}

bool EnetLink::in_flight(PeerId peer) const {
  const ENetPeer* p = find(peer);
  return p != nullptr && p->reliableDataInTransit > 0;
}

std::size_t EnetLink::backlog(PeerId peer) const {
  const ENetPeer* p = find(peer);
  if (p == nullptr) return 0;
  std::size_t bytes = p->reliableDataInTransit;
  for (ENetListIterator it = enet_list_begin(&p->outgoingCommands);
       it != enet_list_end(&p->outgoingCommands); it = enet_list_next(it)) {
    const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(it);
    bytes += command->fragmentLength;
  }
  return bytes;
}

std::optional<std::chrono::milliseconds> EnetLink::round_trip(PeerId peer) const {
  const ENetPeer* p = find(peer);
  if (p == nullptr || p->state != ENET_PEER_STATE_CONNECTED) return std::nullopt;
  return std::chrono::milliseconds(p->roundTripTime);
}

std::chrono::milliseconds EnetLink::quiet_for(PeerId peer) const {
  const ENetPeer* p = find(peer);
  if (p == nullptr) return std::chrono::milliseconds(0);
  const enet_uint32 now = enet_time_get();
  enet_uint32 quiet = now - p->lastReceiveTime;
  const auto seen = last_heard_.find(peer);
  if (seen != last_heard_.end()) quiet = std::min(quiet, now - seen->second);
  return std::chrono::milliseconds(quiet);
}

}  // namespace net

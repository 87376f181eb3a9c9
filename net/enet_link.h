#pragma once
// The link of online play over one UDP socket through ENet: channel 0
// reliable and ordered, channel 1 unsequenced. Resends on a lossy line come
// within a few hundred milliseconds (enet_resends.h).
//
// A packet larger than kMaxPacket, or on a channel ENet's peer did not ask
// for, is dropped and counted. ENet itself drops datagrams that are not its
// protocol.
//
// Strangers cost little: a connection request takes a slot only with the
// cookie the host gives an address that knocks (net_message.h,
// cookie_jar.h: good from that address, for one connection, for 10 s at the
// most), except for a few slots kept for guests of older versions, which
// need no cookie and are refused with a reason. A stranger's request whose
// handshake does not complete is forgotten after kHalfOpen, and until then
// ENet's own slow resends answer it: what a forged sender draws to its
// victim stays within a few times what it sent, for at most kHalfOpen. (A
// request with a cookie gets the quick resends of a connection, and 2 s.)
//
// Connections the session has not taken in (admit()) are strangers'; an
// address holds at most kStrangerSlotsPerAddress of them and all strangers
// kStrangerSlots, so that one address can never hold every slot: the slots
// have room for the guest, the spectators, the strangers and the requests
// without a cookie all at once, so a guest coming back always finds one.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/cookie_jar.h"
#include "net/net_link.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace net {

inline constexpr std::chrono::milliseconds kHalfOpen{1200};
inline constexpr int kUncookiedSlots = 2;  // at a time, for guests that cannot knock
inline constexpr int kStrangerSlots = 4;
inline constexpr int kStrangerSlotsPerAddress = 2;
inline constexpr int kHostSlots = 16;            // a player, spectators, strangers, handshakes
inline constexpr std::size_t kMaxPacket = 1024;  // bytes; larger packets are dropped

class EnetLink final : public Link {
 public:
  // Listens on `port` (0: any free port) of `bind` (empty: every local
  // address), for up to `peers` connections at a time.
  static std::unique_ptr<EnetLink> listen(const std::string& bind, std::uint16_t port,
                                          int peers = kHostSlots);
  // A link to `host` (a name or an address) at `port`. open() knocks for a
  // cookie, and after a second without one (a host of an older version)
  // connects without.
  static std::unique_ptr<EnetLink> connect(const std::string& host, std::uint16_t port);
  ~EnetLink() override;
  EnetLink(const EnetLink&) = delete;
  EnetLink& operator=(const EnetLink&) = delete;

  void open() override;
  std::vector<Event> receive(std::chrono::milliseconds wait) override;
  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
  void flush() override;
  void close(PeerId peer) override;
  void drop(PeerId peer) override;
  void admit(PeerId peer) override;
  void farewell(std::chrono::milliseconds quiet) override;
  std::chrono::milliseconds quiet_for(PeerId peer) const override;
  bool in_flight(PeerId peer) const override;
  std::size_t backlog(PeerId peer) const override;
  bool sealed(PeerId) const override { return false; }
  std::optional<int> descriptor() const override;
  long dropped() const override { return dropped_; }

  std::uint16_t port() const;  // the local port
  // ENet's smoothed round trip to a connected peer.
  std::optional<std::chrono::milliseconds> round_trip(PeerId peer) const;

 private:
  explicit EnetLink(_ENetHost* host);
  _ENetPeer* find(PeerId peer) const;
  static int intercept(_ENetHost* host, _ENetEvent* event);
  int screen_datagram();  // the intercept's work, for this link
  bool room_for_stranger(std::uint32_t ip, bool proven) const;
  // One turn of ENet for up to `wait`, its events added to `events`.
  void serve(std::chrono::milliseconds wait, std::vector<Event>& events);
  void keep_connecting();
  void expire_half_open();
  // Notes which peers sent anything since the last look.
  void note_traffic();

  _ENetHost* host_;
  PeerId next_id_ = 1;
  CookieJar cookies_;         // a host's
  std::set<PeerId> members_;  // connections the session took in

  // A guest's connection to the host, while it is being made.
  struct Target {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::optional<std::uint32_t> cookie;
    std::chrono::steady_clock::time_point started, next_knock;
    bool may_skip_cookie = true;  // the first connection: the host may be older
    bool requested = false;       // the connection request went out
    bool opened = false;          // open() was called
  };
  std::optional<Target> target_;

  std::map<const _ENetPeer*, std::uint32_t> half_open_since_;  // ENet clock
  std::map<PeerId, std::uint32_t> last_heard_;                 // ENet clock, per peer
  std::map<PeerId, std::uint32_t> last_total_;                 // bytes ENet counted from it
  long dropped_ = 0;
};

}  // namespace net

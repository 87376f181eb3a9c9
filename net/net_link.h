#pragma once
// The transport of online play: one UDP socket through ENet, with one
// reliable ordered channel that carries whole messages (net_message.h), and
// an unreliable one for keep-alives (Alive), which thus never wait for a
// resend. Resends on a lossy line come within a few hundred milliseconds.
//
// A packet that does not decode, is larger than kMaxMessage, or comes on
// the wrong channel, is dropped and counted; the caller only ever sees valid
// messages. ENet itself drops datagrams that are not its protocol.
//
// Strangers cost little: a connection request takes a slot only with the
// cookie the host gives an address that knocks (net_message.h), except for a
// few slots kept for guests of older versions, which need no cookie and are
// refused with a reason. A stranger's request whose handshake does not
// complete is forgotten after kHalfOpen, and until then ENet's own slow
// resends answer it: what a forged sender draws to its victim stays within
// a few times what it sent, for at most kHalfOpen. (A request with a cookie
// gets the quick resends of a connection, and 2 s.)

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/net_errors.h"
#include "net/net_message.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace net {

inline constexpr std::chrono::milliseconds kHalfOpen{1200};
inline constexpr int kUncookiedSlots = 2;  // at a time, for guests that cannot knock
inline constexpr int kHostSlots = 16;      // a player, spectators, refusals, handshakes

class Link {
 public:
  // Listens on `port` (0: any free port) of `bind` (empty: every local
  // address), for up to `peers` connections at a time.
  static std::unique_ptr<Link> listen(const std::string& bind, std::uint16_t port,
                                      int peers = kHostSlots);
  // Starts connecting to `host` (a name or an address) at `port`: knocks
  // for a cookie, and after a second without one (a host of an older
  // version) connects without.
  static std::unique_ptr<Link> connect(const std::string& host, std::uint16_t port);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  using PeerId = std::uint32_t;
  struct Event {
    enum class Kind { Joined, Received, Left };
    Kind kind = Kind::Joined;
    PeerId peer = 0;
    Message message;  // for Received
  };

  // Handles everything that has arrived, waiting up to `wait` for the first
  // event, and returns the events in order.
  std::vector<Event> service(std::chrono::milliseconds wait);
  // Queues a message; flush() or the next service() puts it on the wire.
  // Alive goes unreliably, everything else reliably and in order.
  void send(PeerId peer, const Message& message);
  void flush();
  // Ends a connection once what was sent to it is delivered (a refusal).
  void disconnect(PeerId peer);
  // Forgets a connection at once without a word: one that went silent.
  void drop(PeerId peer);
  // A guest's way back after a drop: forgets the connection to the host and
  // starts a new one to the same address, knocking for a new cookie.
  void reconnect();
  // The last word: serves the connections until what was sent is
  // acknowledged or `within` has passed, then ends them all at once.
  void farewell(std::chrono::milliseconds within);

  std::uint16_t port() const;                // the local port
  int descriptor() const;                    // the socket, to wait on with others
  long dropped() const { return dropped_; }  // packets refused by the decoder
  std::uint32_t round_trip_ms(PeerId peer) const;
  // Whether something sent to `peer` still waits for its acknowledgement.
  bool in_flight(PeerId peer) const;
  // Bytes sent to `peer` and not yet acknowledged, or queued behind them.
  std::size_t backlog(PeerId peer) const;
  // Time since `peer` was last heard from: any datagram of its connection,
  // as of the last service(); zero for a peer that is not connected.
  std::chrono::milliseconds quiet_for(PeerId peer) const;

 private:
  explicit Link(_ENetHost* host);
  _ENetPeer* find(PeerId peer) const;
  static int intercept(_ENetHost* host, _ENetEvent* event);
  int screen_datagram();  // the intercept's work, for this link
  std::uint32_t cookie_for(std::uint32_t ip, std::uint16_t port) const;
  void keep_connecting();
  void expire_half_open();
  // Notes which peers sent anything since the last look.
  void note_traffic();

  _ENetHost* host_;
  PeerId next_id_ = 1;
  std::uint64_t key_ = 0;  // the host's cookie key

  // A guest's connection to the host, while it is being made.
  struct Target {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::optional<std::uint32_t> cookie;
    std::chrono::steady_clock::time_point started, next_knock;
    bool may_skip_cookie = false;  // the first connection: the host may be older
    bool requested = false;        // the connection request went out
  };
  std::optional<Target> target_;

  std::map<const _ENetPeer*, std::uint32_t> half_open_since_;  // ENet clock
  std::map<PeerId, std::uint32_t> last_heard_;                 // ENet clock, per peer
  std::map<PeerId, std::uint32_t> last_total_;                 // bytes ENet counted from it
  long dropped_ = 0;
};

}  // namespace net

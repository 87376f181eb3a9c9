#pragma once
// The transport of online play: one UDP socket through ENet, with one
// reliable ordered channel that carries whole messages (net_message.h), and
// an unreliable one for keep-alives (Alive), which thus never wait for a
// resend. Resends on a lossy line come within a few hundred milliseconds.
//
// A packet that does not decode, is larger than kMaxMessage, or comes on
// the wrong channel, is dropped and counted; the caller only ever sees valid messages. ENet itself
// drops datagrams that are not its protocol.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/net_message.h"

struct _ENetHost;
struct _ENetPeer;

namespace platform::net {

// The network cannot be used: the port is taken, the name does not resolve.
class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Link {
 public:
  // Listens on `port` (0: any free port) of `bind` (empty: every local
  // address), for up to `peers` connections at a time.
  static std::unique_ptr<Link> listen(const std::string& bind, std::uint16_t port, int peers = 4);
  // Starts connecting to `host` (a name or an address) at `port`.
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
  // Ends a connection once what was sent to it is delivered; `now` drops it at once.
  void disconnect(PeerId peer, bool now = false);
  // Serves the connections until they are closed, or their peers have been
  // quiet for `quiet`; says Alive to them every `alive_every` meanwhile.
  void linger(std::chrono::milliseconds quiet, std::chrono::milliseconds alive_every);

  std::uint16_t port() const;                // the local port
  long dropped() const { return dropped_; }  // packets refused by the decoder
  std::uint32_t round_trip_ms(PeerId peer) const;
  // Whether something sent to `peer` still waits for its acknowledgement.
  bool in_flight(PeerId peer) const;
  // Time since `peer` was last heard from: any datagram of its connection,
  // as of the last service(); zero for a peer that is not connected.
  std::chrono::milliseconds quiet_for(PeerId peer) const;

 private:
  explicit Link(_ENetHost* host) : host_(host) {}
  _ENetPeer* find(PeerId peer) const;

  _ENetHost* host_;
  PeerId next_id_ = 1;
  // Notes which peers sent anything since the last look.
  void note_traffic();

  std::map<PeerId, std::uint32_t> last_heard_;  // ENet clock, per peer
  std::map<PeerId, std::uint32_t> last_total_;  // bytes ENet counted from it
  long dropped_ = 0;
};

}  // namespace platform::net

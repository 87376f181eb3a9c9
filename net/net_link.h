#pragma once
// The link of online play, as the session sees it: whole messages between
// this side and its peers, on a reliable ordered channel and an unreliable
// one (which never waits behind a resend). How a connection is made (ENet's
// knock and cookie, or a set-up through a lobby) belongs to the
// implementation, given to it when it is made; so does how its messages are
// protected. The session holds only this interface, and no transport's types.
//
// A link hands on only what came whole from a peer, as it was sent; what
// it refused (not its protocol, too large, forged) it counts in dropped().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/net_errors.h"

namespace net {

enum class Channel : std::uint8_t { Reliable, Unreliable };

inline constexpr std::chrono::milliseconds kFarewellMost{3000};

class Link {
 public:
  virtual ~Link() = default;

  using PeerId = std::uint32_t;
  struct Event {
    enum class Kind {
      Joined,    // a connection is there; sealed(peer) may already hold
      Sealed,    // from now on what goes to and comes from `peer` is sealed
      Received,  // `bytes` came from `peer` on `channel`
      Left,      // the connection ended
    };
    Kind kind = Kind::Joined;
    PeerId peer = 0;
    Channel channel = Channel::Reliable;
    std::vector<std::uint8_t> bytes;
    bool sealed = false;  // for Received: it came encrypted and authenticated
    // For Left: why this side gave the connection up, when the other side
    // proved not to be who it must be ("" for a connection that just ended).
    std::string why;
  };

  // A guest's link starts connecting to its host; after a drop, it forgets
  // that connection and starts a new one to the same host. A host's link
  // listens from the start: nothing to do.
  virtual void open() = 0;
  // Everything that has arrived, in order, waiting up to `wait` for the
  // first event.
  virtual std::vector<Event> receive(std::chrono::milliseconds wait) = 0;
  // Queues a message; flush() or the next receive() puts it on the wire.
  // Nothing goes to a peer that is not connected.
  virtual void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) = 0;
  virtual void flush() = 0;
  // Ends a connection once what was sent on it is delivered (a refusal).
  virtual void close(PeerId peer) = 0;
  // Forgets a connection at once, without a word: one that went silent.
  virtual void drop(PeerId peer) = 0;
  // The session took `peer` in (the guest, a spectator): it is no longer a
  // stranger's connection, of which a link may keep only a few.
  virtual void admit(PeerId peer) = 0;
  // The last word: serves the connections until what was sent on them is
  // delivered, then ends them all. A peer that acknowledges nothing for
  // `quiet` (and twice its round trip) is not waited for, and no farewell
  // lasts more than kFarewellMost: on a lossy line it lasts as long as the
  // other side keeps answering, on a dead one `quiet` and a round trip.
  virtual void farewell(std::chrono::milliseconds quiet) = 0;

  // Time since anything at all came from `peer`, as of the last receive();
  // zero for a peer that is not connected.
  virtual std::chrono::milliseconds quiet_for(PeerId peer) const = 0;
  // Whether something sent to `peer` reliably still waits for its
  // acknowledgement.
  virtual bool in_flight(PeerId peer) const = 0;
  // Bytes sent to `peer` and not yet acknowledged, or queued behind them.
  virtual std::size_t backlog(PeerId peer) const = 0;
  // Whether what goes to and comes from `peer` is encrypted and
  // authenticated, and the peer is the one this side meant.
  virtual bool sealed(PeerId peer) const = 0;
  // A descriptor that becomes readable when receive() has something to do,
  // to wait on with others; none where the link cannot offer one.
  virtual std::optional<int> descriptor() const = 0;
  // What arrived and was refused.
  virtual long dropped() const = 0;
};

}  // namespace net

#pragma once
// A link that seals what goes over another one (seal.h): every message of
// a session is encrypted and authenticated, so that someone who sees the
// traffic can neither read it (a join's resume secret, the keys) nor forge
// or replay any of it (a stop, keys, a join). For links that have no such
// protection of their own (ENet); a transport that has it (WebRTC's DTLS)
// is used without this.
//
// On each connection the guest offers a public key made for it, and the
// host answers with its own; from then on both ways are sealed with the
// session keys crypto_kx derives, and the peer is sealed(). The guest takes
// the host's key only with the fingerprint it was given (when it was given
// one), and on every connection after the first, only the key of the first:
// otherwise it gives the connection up, its Left event saying why.
//
// Before that, messages pass in the clear both ways, so that a peer of an
// older version, which knows nothing of keys, can still be told why it is
// refused (and tell why it refuses): Received events say whether what came
// was sealed, and the session takes only a hello or a refusal in the clear.
// Once a peer is sealed nothing in the clear counts from it; a guest given
// the host's fingerprint takes nothing in the clear at all.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "net/key_exchange.h"
#include "net/net_link.h"
#include "net/seal.h"

namespace net {

class SecureLink final : public Link {
 public:
  // The host's side of `inner`: answers every offer with `key`.
  static std::unique_ptr<SecureLink> host(Link& inner, const KeyPair& key);
  // The guest's side of `inner`: the host's key must have `fingerprint`
  // (as read_key_fingerprint() gives it), when there is one.
  static std::unique_ptr<SecureLink> guest(Link& inner, std::optional<std::string> fingerprint);

  void open() override;
  std::vector<Event> receive(std::chrono::milliseconds wait) override;
  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
  void flush() override { inner_.flush(); }
  void close(PeerId peer) override { inner_.close(peer); }
  void drop(PeerId peer) override;
  void admit(PeerId peer) override { inner_.admit(peer); }
  void farewell(std::chrono::milliseconds quiet) override { inner_.farewell(quiet); }
  std::chrono::milliseconds quiet_for(PeerId peer) const override { return inner_.quiet_for(peer); }
  bool in_flight(PeerId peer) const override { return inner_.in_flight(peer); }
  std::size_t backlog(PeerId peer) const override { return inner_.backlog(peer); }
  bool sealed(PeerId peer) const override;
  std::optional<int> descriptor() const override { return inner_.descriptor(); }
  long dropped() const override { return dropped_ + inner_.dropped(); }

  // The public keys of a sealed connection, the host's and the guest's
  // (the one the guest made for it), for a check value both sides show.
  struct Keys {
    PublicKey host, guest;
  };
  std::optional<Keys> keys(PeerId peer) const;

 private:
  struct Peer {
    std::unique_ptr<KeyPair> offered;  // a guest's, until the host answers
    std::optional<SealedPeer> sealed;
    std::optional<Keys> keys;
  };
  SecureLink(Link& inner, const KeyPair* host_key, std::optional<std::string> fingerprint);
  void take(Event& event, std::vector<Event>& out);
  void take_frame(Event& event, Peer& peer, const Frame& frame, std::vector<Event>& out);
  void answer(Event& event, Peer& peer, const Frame& frame, std::vector<Event>& out);
  void answered(Event& event, Peer& peer, const Frame& frame, std::vector<Event>& out);
  void give_up(PeerId peer, const std::string& why, std::vector<Event>& out);

  Link& inner_;
  const KeyPair* host_key_;                 // the host's; null on a guest
  std::optional<std::string> fingerprint_;  // a guest's: what the host's key must have
  std::optional<PublicKey> host_public_;    // a guest's: the host's key, once seen
  std::map<PeerId, Peer> peers_;
  long dropped_ = 0;
};

}  // namespace net

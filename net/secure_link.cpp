#include "net/secure_link.h"

namespace net {

std::unique_ptr<SecureLink> SecureLink::host(Link& inner, const KeyPair& key) {
  return std::unique_ptr<SecureLink>(new SecureLink(inner, &key, std::nullopt));
}

std::unique_ptr<SecureLink> SecureLink::guest(Link& inner, std::optional<std::string> fingerprint) {
  return std::unique_ptr<SecureLink>(new SecureLink(inner, nullptr, std::move(fingerprint)));
}

SecureLink::SecureLink(Link& inner, const KeyPair* host_key, std::optional<std::string> fingerprint)
    : inner_(inner), host_key_(host_key), fingerprint_(std::move(fingerprint)) {}

void SecureLink::open() {
  peers_.clear();  // a guest's new connection starts with a new key
  inner_.open();
}

void SecureLink::drop(PeerId peer) {
  peers_.erase(peer);
  inner_.drop(peer);
}

bool SecureLink::sealed(PeerId peer) const {
  const auto it = peers_.find(peer);
  return it != peers_.end() && it->second.sealed.has_value();
}

void SecureLink::send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  const auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  if (it->second.sealed) {
    inner_.send(peer, channel, it->second.sealed->seal(channel, bytes));
  } else {
    inner_.send(peer, channel, bytes);  // before the keys: a hello or a refusal (net_session.h)
  }
}

std::vector<Link::Event> SecureLink::receive(std::chrono::milliseconds wait) {
  std::vector<Event> out;
  for (Event& event : inner_.receive(wait)) take(event, out);
  return out;
}

void SecureLink::take(Event& event, std::vector<Event>& out) {
  switch (event.kind) {
    case Event::Kind::Joined: {
      Peer& peer = peers_[event.peer];
      if (host_key_ == nullptr) {
        peer.offered = std::make_unique<KeyPair>();
        inner_.send(event.peer, Channel::Reliable, encode_offer(peer.offered->public_key()));
        inner_.flush();
      }
      out.push_back(std::move(event));
      return;
    }
    case Event::Kind::Left:
      peers_.erase(event.peer);
      out.push_back(std::move(event));
      return;
    case Event::Kind::Sealed: return;  // not a thing the transport below says
    case Event::Kind::Received: break;
  }
  const auto it = peers_.find(event.peer);
  if (it == peers_.end()) {
    ++dropped_;
    return;
  }
  Peer& peer = it->second;
  if (!is_frame(event.bytes)) {
    // In the clear: only before the keys, and not to a guest that knows
    // the host's fingerprint. (A sealed guest's hello in the clear, for
    // hosts of older versions, is not counted as refused.)
    if (peer.sealed) return;
    if (fingerprint_) {
      ++dropped_;
      return;
    }
    event.sealed = false;
    out.push_back(std::move(event));
    return;
  }
  const std::optional<Frame> frame = decode_frame(event.bytes);
  if (!frame) {
    ++dropped_;
    return;
  }
  take_frame(event, peer, *frame, out);
}

void SecureLink::take_frame(Event& event, Peer& peer, const Frame& frame, std::vector<Event>& out) {
  const bool keyed = frame.kind != Frame::Kind::Sealed;
  if (keyed && (peer.sealed || event.channel != Channel::Reliable)) {
    ++dropped_;
    return;
  }
  switch (frame.kind) {
    case Frame::Kind::Offer: return answer(event, peer, frame, out);
    case Frame::Kind::Answer: return answered(event, peer, frame, out);
    case Frame::Kind::Sealed: break;
  }
  std::optional<std::vector<std::uint8_t>> message;
  if (peer.sealed) message = peer.sealed->open(event.channel, frame);
  if (!message) {
    ++dropped_;  // forged, taken before, or before the keys
    return;
  }
  event.bytes = std::move(*message);
  event.sealed = true;
  out.push_back(std::move(event));
}

void SecureLink::answer(Event& event, Peer& peer, const Frame& frame, std::vector<Event>& out) {
  std::optional<SessionKeys> keys;
  if (host_key_ != nullptr) keys = SessionKeys::host(*host_key_, frame.key);
  if (!keys) {
    ++dropped_;  // an offer to a guest, or a key of no use
    return;
  }
  inner_.send(event.peer, Channel::Reliable, encode_answer(host_key_->public_key()));
  inner_.flush();
  peer.sealed.emplace(*keys);
  peer.keys = Keys{host_key_->public_key(), frame.key};
  out.push_back({Event::Kind::Sealed, event.peer, Channel::Reliable, {}, false, ""});
}

void SecureLink::answered(Event& event, Peer& peer, const Frame& frame, std::vector<Event>& out) {
  if (!peer.offered) {
    ++dropped_;  // an answer to a host, or to no offer
    return;
  }
  const std::string theirs = key_fingerprint(frame.key);
  if (fingerprint_ && theirs != *fingerprint_) {
    return give_up(event.peer,
                   "the host's key is #" + theirs + ", not the join line's #" + *fingerprint_ +
                       ": someone is between you and the host, and nothing more went to it",
                   out);
  }
  if (host_public_ && frame.key != *host_public_) {
    return give_up(event.peer,
                   "the host's key is #" + theirs + ", not the #" + key_fingerprint(*host_public_) +
                       " of the host first joined: someone is between you and the host",
                   out);
  }
  const std::optional<SessionKeys> keys = SessionKeys::guest(*peer.offered, frame.key);
  if (!keys) return give_up(event.peer, "the host's key #" + theirs + " cannot be used", out);
  host_public_ = frame.key;
  peer.keys = Keys{frame.key, peer.offered->public_key()};
  peer.offered.reset();
  peer.sealed.emplace(*keys);
  out.push_back({Event::Kind::Sealed, event.peer, Channel::Reliable, {}, false, ""});
}

std::optional<SecureLink::Keys> SecureLink::keys(PeerId peer) const {
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return std::nullopt;
  return found->second.keys;
}

void SecureLink::give_up(PeerId peer, const std::string& why, std::vector<Event>& out) {
  drop(peer);
  out.push_back({Event::Kind::Left, peer, Channel::Reliable, {}, false, why});
}

}  // namespace net

// The host side of online play (see net_play.h).
#include <algorithm>

#include "net/net_play.h"

namespace platform::net {

namespace {

// Why a guest's hello is refused, or "" when it matches ours.
std::string mismatch(const Hello& ours, const Hello& theirs) {
  if (theirs.protocol != ours.protocol) {
    return "the host speaks protocol " + std::to_string(ours.protocol) + ", this game " +
           std::to_string(theirs.protocol) + ": both players need the same version";
  }
  if (theirs.program_version != ours.program_version) {
    return "the host runs version " + ours.program_version + ", this game " +
           theirs.program_version + ": both players need the same version";
  }
  if (theirs.data_hash != ours.data_hash) {
    return "the host's game data differ from this game's: both players need the same build";
  }
  return "";
}

}  // namespace

NetHost::NetHost(Platform& inner, Link& link, Hello ours)
    : inner_(inner), link_(link), ours_(std::move(ours)) {}

bool NetHost::accept(std::chrono::milliseconds wait) {
  if (guest_ == 0) pump(nullptr, wait);
  return guest_ != 0;
}

void NetHost::send(const Message& message) {
  link_.send(guest_, message);
}

void NetHost::greet(Link::PeerId peer, const Hello& hello) {
  std::string why =
      guest_ != 0 ? "a game is already being played on this host" : mismatch(ours_, hello);
  if (!why.empty()) {
    link_.send(peer, Refuse{why});
    link_.disconnect(peer);
    return;
  }
  guest_ = peer;
  last_check_ = Clock::now();
  send(Welcome{});
  link_.flush();
}

void NetHost::pump(InputSink* sink, std::chrono::milliseconds wait) {
  for (Link::Event& e : link_.service(wait)) {
    const bool from_guest = guest_ != 0 && e.peer == guest_;
    switch (e.kind) {
      case Link::Event::Kind::Joined:
        // A second guest hears why at its hello; it may not even send one.
        if (guest_ != 0) {
          link_.send(e.peer, Refuse{"a game is already being played on this host"});
          link_.disconnect(e.peer);
        }
        break;
      case Link::Event::Kind::Left:
        if (from_guest) {
          guest_ = 0;
          throw SessionEnded{SessionEnded::Why::PeerLeft, "The other player has left the game."};
        }
        break;
      case Link::Event::Kind::Received:
        if (const Hello* hello = std::get_if<Hello>(&e.message)) {
          if (!from_guest) greet(e.peer, *hello);
        } else if (!from_guest) {
          // Nothing but a hello is taken from a peer that has not been welcomed.
        } else if (const Keys* keys = std::get_if<Keys>(&e.message)) {
          if (sink != nullptr) {
            PlayerSink guest_keys(*sink, Player::Two);
            for (const KeyEvent& event : keys->events) guest_keys.deliver(event);
          }
        } else if (const Stop* stop = std::get_if<Stop>(&e.message)) {
          if (stop->reason == StopReason::OutOfStep) {
            throw SessionEnded{SessionEnded::Why::OutOfStep,
                               "The two games are out of step: the game has stopped."};
          }
          throw SessionEnded{SessionEnded::Why::PeerLeft, "The other player has left the game."};
        }
        break;
    }
  }
  if (guest_ == 0) return;
  const auto t = Clock::now();
  if (link_.quiet_for(guest_) >= kSilence) {
    throw SessionEnded{SessionEnded::Why::PeerLeft,
                       "No word from the other player for 5 seconds: the game has ended."};
  }
  // Unreliable and regardless of what else went: it must not wait for resends.
  if (t - last_alive_ >= kKeepAlive) {
    send(Alive{});
    link_.flush();
    last_alive_ = t;
  }
}

void NetHost::flush_reads() {
  if (empties_ > 0) {
    runs_.push_back({empties_, ""});
    empties_ = 0;
  }
  if (runs_.empty()) return;
  send(Reads{sent_reads_, std::move(runs_)});
  runs_.clear();
  sent_reads_ = reads_;
  link_.flush();
}

void NetHost::key_read(const KeyString& key) {
  inner_.key_read(key);
  ++reads_;
  idle_reads_ = key.empty() ? idle_reads_ + 1 : 0;
  if (key.empty()) {
    if (empties_ == 0 && runs_.empty()) pending_since_ = Clock::now();
    if (++empties_ == kMaxEmptyRun) {
      runs_.push_back({empties_, ""});
      empties_ = 0;
    }
  } else {
    runs_.push_back({empties_, key});
    empties_ = 0;
    // A key goes out at once, so the guest sees it a round trip later. While
    // the last packet is still unacknowledged (a lost packet is resent),
    // keys wait up to kBusyFlush and share one: fewer packets to lose.
    if (!link_.in_flight(guest_)) {
      flush_reads();
      return;
    }
    if (runs_.size() == 1) pending_since_ = Clock::now() - (kRunFlush - kBusyFlush);
  }
  if (runs_.size() == kMaxRuns) flush_reads();
}

void NetHost::poll(Moment moment, InputSink& sink, ScreenView screen) {
  PlayerSink host_keys(sink, Player::One);
  // A window sleeps up to a frame in a polling loop's key reads, deaf to the
  // network meanwhile: a poll at another moment first keeps it awake, and
  // the sleeping is done below, in the network, which a guest's key wakes.
  if (moment == Moment::KeyRead) inner_.poll(Moment::Delay, host_keys, screen);
  inner_.poll(moment, host_keys, screen);
  const auto t = Clock::now();
  // Reads wait at most kRunFlush; when the program turns to drawing or a
  // delay they go at once, unless a packet is still on its way.
  if (t - pending_since_ >= kRunFlush || (moment != Moment::KeyRead && !link_.in_flight(guest_))) {
    flush_reads();
  }
  if (moment == Moment::KeyRead && t - last_check_ >= kCheckEvery) {
    // Placed before this read's result, so the guest compares the same picture.
    flush_reads();
    send(Check{reads_, screen_hash(screen)});
    link_.flush();
    last_check_ = t;
  }
  // The third empty read in a row with nothing arriving is a polling loop
  // waiting for a key.
  const bool idle = moment == Moment::KeyRead && idle_reads_ >= 2 && host_keys.delivered() == 0;
  pump(&sink, idle ? kIdleWait : std::chrono::milliseconds(0));
}

void NetHost::wait_until(Nanos deadline, Moment moment, InputSink& sink, ScreenView screen) {
  flush_reads();
  PlayerSink host_keys(sink, Player::One);
  int before = host_keys.delivered();
  // The guest's keys count as input too: they end a pause.
  struct Counting final : InputSink {
    InputSink& to;
    int count = 0;
    explicit Counting(InputSink& s) : to(s) {}
    void deliver(const KeyEvent& e) override {
      ++count;
      to.deliver(e);
    }
  } remote(sink);
  for (;;) {
    if (deadline == kForever) {
      inner_.poll(moment, host_keys, screen);
      pump(&remote, std::chrono::milliseconds(5));
    } else {
      const Nanos step = std::min(deadline, inner_.now() + Nanos(std::chrono::milliseconds(10)));
      inner_.wait_until(step, moment, host_keys, screen);
      pump(&remote, std::chrono::milliseconds(0));
      if (inner_.now() >= deadline) return;
    }
    if (host_keys.delivered() != before || remote.count != 0) return;
    before = host_keys.delivered();
  }
}

void NetHost::close() {
  inner_.close();
  if (closed_ || guest_ == 0) return;
  closed_ = true;
  // The guest still plays what it has not seen yet, and closes the
  // connection once it has: closing it here would throw away what the
  // guest's end has received but not yet played.
  flush_reads();
  send(Stop{StopReason::Ended});
  link_.flush();
  link_.linger(kSilence, kKeepAlive);
}

}  // namespace platform::net

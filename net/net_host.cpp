// The host side of online play (see net_play.h).
#include <algorithm>

#include "net/net_play.h"

namespace net {

namespace {

constexpr const char* kBusy = "a game is already being played on this host";
constexpr const char* kFull = "this match already has as many spectators as it takes";
constexpr const char* kUnknown = "this host has no game to resume with that guest";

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

// Drops every input: the window is served while the game holds.
struct Discard final : contract::InputSink {
  void deliver(const contract::KeyEvent&) override {}
};

}  // namespace

NetHost::NetHost(contract::Platform& inner, Link& link, Hello ours, Timing timing)
    : Session(inner, link, std::move(ours), timing) {}

bool NetHost::accept(std::chrono::milliseconds wait) {
  if (state_ == State::Connecting) pump(nullptr, nullptr, wait);
  return state_ != State::Connecting;
}

std::vector<Link::PeerId> NetHost::audience() const {
  std::vector<Link::PeerId> peers;
  if (guest_ != 0) peers.push_back(guest_);
  for (const Spectator& w : spectators_) peers.push_back(w.peer);
  return peers;
}

void NetHost::refuse(Link::PeerId peer, const std::string& why) {
  link_.send(peer, Refuse{why});
  link_.disconnect(peer);
}

void NetHost::on_join(Link::PeerId peer, const Join& join) {
  const auto greeted = std::find(greeted_.begin(), greeted_.end(), peer);
  if (greeted == greeted_.end()) return;  // a join comes only behind a matching hello
  greeted_.erase(greeted);
  if (join.role == Role::Spectator) {
    if (spectators_.size() >= kMaxSpectators) return refuse(peer, kFull);
    spectators_.push_back({peer});
    link_.send(peer, Welcome{});
    send_log(peer, join.from);
    tell_status();
    return;
  }
  if (state_ == State::Connecting) {
    guest_ = peer;
    secret_ = join.secret;
    state_ = State::Playing;
    last_check_ = Clock::now();
  } else if (state_ != State::Closed && join.secret == secret_ && join.from <= sent_reads_) {
    // The same guest, back (perhaps before this side noticed it had gone):
    // it gets what it missed.
    if (guest_ != 0) link_.drop(guest_);
    guest_ = peer;
    state_ = State::Playing;
    notice_.clear();
  } else {
    return refuse(peer, state_ == State::Lost ? kUnknown : kBusy);
  }
  link_.send(peer, Welcome{});
  send_log(peer, join.from);
  link_.send(peer, told_);
  link_.flush();
}

void NetHost::send_log(Link::PeerId peer, std::uint32_t from) {
  std::uint32_t at = 0;  // the first read of the run
  Reads reads{from, {}};
  for (const ReadRun& run : log_) {
    const std::uint32_t size = run.empties + (run.key.empty() ? 0 : 1);
    if (at + size > from) {
      ReadRun rest = run;
      if (from > at) rest.empties -= from - at;  // `from` is inside the run's empties
      reads.runs.push_back(std::move(rest));
      if (reads.runs.size() == kMaxRuns) {
        link_.send(peer, reads);
        reads = Reads{at + size, {}};
      }
    }
    at += size;
  }
  if (!reads.runs.empty()) link_.send(peer, reads);
  link_.flush();
}

void NetHost::tell_status() {
  Status now{PausedBy::Nobody, static_cast<std::uint8_t>(spectators_.size())};
  if (pause_.paused_by()) {
    now.paused_by = *pause_.paused_by() == contract::Player::One ? PausedBy::Host : PausedBy::Guest;
  }
  if (state_ != State::Lost) {
    notice_ = now.paused_by == PausedBy::Guest ? "paused by the other player" : "";
  }
  if (now == told_) return;
  if (now.spectators != told_.spectators) inner().set_title_note(spectator_note(now.spectators));
  told_ = now;
  for (Link::PeerId peer : audience()) link_.send(peer, now);
  link_.flush();
}

void NetHost::lose_guest() {
  say_lost(guest_);
  link_.drop(guest_);
  guest_ = 0;
  state_ = State::Lost;
  lost_since_ = Clock::now();
  notice_ = lost_notice();
}

void NetHost::handle(Link::Event& e, contract::InputSink* sink) {
  const bool from_guest = guest_ != 0 && e.peer == guest_;
  const auto spectator = std::find_if(spectators_.begin(), spectators_.end(),
                                      [&](const Spectator& w) { return w.peer == e.peer; });
  switch (e.kind) {
    case Link::Event::Kind::Joined: return;  // it says what it wants in its hello
    case Link::Event::Kind::Left:
      // Without a stop before it, a connection that ends is a drop: it may
      // even be forged. The guest comes back with its secret.
      if (from_guest) lose_guest();
      if (spectator != spectators_.end()) {
        spectators_.erase(spectator);
        tell_status();
      }
      std::erase(greeted_, e.peer);
      return;
    case Link::Event::Kind::Received: break;
  }
  if (const Hello* hello = std::get_if<Hello>(&e.message)) {
    if (from_guest || spectator != spectators_.end()) return;
    const std::string why = mismatch(ours_, *hello);
    if (!why.empty()) return refuse(e.peer, why);
    greeted_.push_back(e.peer);
  } else if (const Join* join = std::get_if<Join>(&e.message)) {
    if (!from_guest && spectator == spectators_.end()) on_join(e.peer, *join);
  } else if (const Stop* stop = std::get_if<Stop>(&e.message)) {
    if (spectator != spectators_.end()) {
      spectators_.erase(spectator);
      tell_status();
    } else if (from_guest) {
      const bool out_of_step = stop->reason == StopReason::OutOfStep;
      guest_ = 0;
      farewell(audience(), out_of_step ? StopReason::OutOfStep : StopReason::Ended);
      end(out_of_step ? EndReason::OutOfStep : EndReason::PeerLeft);
    }
  } else if (const Alive* alive = std::get_if<Alive>(&e.message)) {
    // Only the player's deafness holds the game; a spectator's connects again.
    if (from_guest && state_ == State::Playing && unheard(*alive)) lose_guest();
  } else if (const Keys* keys = std::get_if<Keys>(&e.message)) {
    // Only the player's keys count; nothing but a hello is taken from others.
    if (!from_guest || sink == nullptr) return;
    PauseRule::Sink paused(pause_, contract::Player::Two, *sink);
    contract::PlayerSink guest_keys(paused, contract::Player::Two);
    for (const contract::KeyEvent& event : keys->events) guest_keys.deliver(event);
    guest_keys_ += guest_keys.delivered();
  }
}

void NetHost::pump(contract::InputSink* sink, const contract::ScreenView* screen,
                   std::chrono::milliseconds wait) {
  for (Link::Event& e : link_.service(wait)) handle(e, sink);
  if (state_ == State::Playing && silent(guest_)) lose_guest();
  for (auto w = spectators_.begin(); w != spectators_.end();) {
    // A spectator never holds the game: one that went quiet or cannot keep up goes.
    if (silent(w->peer) || link_.backlog(w->peer) > kMaxBehind) {
      // No disconnect behind the stop: it would make the spectator's side throw
      // away what has arrived and not been read, the stop among it. The
      // spectator ends the connection, or ENet gives up on it.
      link_.send(w->peer, Stop{StopReason::FellBehind});
      w = spectators_.erase(w);
      tell_status();
    } else {
      ++w;
    }
  }
  keep_alive(audience());
  tell_status();
  if (state_ == State::Lost && screen != nullptr) hold(*screen);
}

void NetHost::hold(const contract::ScreenView& screen) {
  Discard discard;
  while (state_ == State::Lost) {
    if (Clock::now() - lost_since_ >= timing_.resume_within) {
      farewell(audience(), StopReason::Ended);
      end(EndReason::LinkLost);
    }
    notice_ = lost_notice();
    wait_window(contract::Moment::Delay, discard, screen, contract::kForever);
    pump(nullptr, nullptr, network_wait(std::chrono::milliseconds(5)));
  }
  tell_status();
}

void NetHost::flush_reads() {
  if (empties_ > 0) {
    runs_.push_back({empties_, ""});
    empties_ = 0;
  }
  if (runs_.empty()) return;
  const Reads reads{sent_reads_, std::move(runs_)};
  for (Link::PeerId peer : audience()) link_.send(peer, reads);
  log_.insert(log_.end(), reads.runs.begin(), reads.runs.end());
  runs_.clear();
  sent_reads_ = reads_;
  link_.flush();
}

void NetHost::key_read(const contract::KeyString& key) {
  inner().key_read(key);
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
    // A key goes out at once, so the guest sees it a round trip later, even
    // while the last packet is still unacknowledged (as it nearly always is
    // on a long line): held keys come 33 ms apart, too far apart to share a
    // packet by waiting a few ms for the next.
    flush_reads();
    return;
  }
  if (runs_.size() == kMaxRuns) flush_reads();
}

void NetHost::poll(contract::Moment moment, contract::InputSink& sink,
                   contract::ScreenView screen) {
  PauseRule::Sink paused(pause_, contract::Player::One, sink);
  contract::PlayerSink host_keys(paused, contract::Player::One);
  // A window sleeps up to a frame in a polling loop's key reads. Where it
  // wakes for the network too, it sleeps there as it would alone, and the
  // read after the guest's keys returns at once, as after its own. Where it
  // cannot, a poll at another moment first keeps it awake, and the sleeping
  // is done below, in the network, which a guest's key wakes.
  const bool guest_typed = guest_keys_ != keys_at_read_;
  if (moment == contract::Moment::KeyRead) keys_at_read_ = guest_keys_;
  if (moment == contract::Moment::KeyRead && (guest_typed || !window_wakes())) {
    serve_window(contract::Moment::Delay, host_keys, screen, contract::kForever);
  }
  serve_window(moment, host_keys, screen, contract::kForever);
  // The third empty read in a row with nothing arriving is a polling loop
  // waiting for a key.
  const bool idle =
      moment == contract::Moment::KeyRead && idle_reads_ >= 2 && host_keys.delivered() == 0;
  // What woke the window is served first.
  const int guest_keys = guest_keys_;
  if (window_wakes()) pump(&sink, &screen, std::chrono::milliseconds(0));
  // A read that is to take a key sends the reads before it along with it,
  // at once, when nothing is on its way: a packet sent just before would
  // hold it back (see key_read).
  const bool key_coming =
      (host_keys.delivered() != 0 || guest_keys_ != guest_keys) && !link_.in_flight(guest_);
  const auto t = Clock::now();
  // Reads wait at most kRunFlush; when the program turns to drawing or a
  // delay they go at once, unless a packet is still on its way.
  if (!key_coming && (t - pending_since_ >= kRunFlush ||
                      (moment != contract::Moment::KeyRead && !link_.in_flight(guest_)))) {
    flush_reads();
  }
  if (moment == contract::Moment::KeyRead && !key_coming && t - last_check_ >= kCheckEvery) {
    // Placed before this read's result, so the guest compares the same picture.
    flush_reads();
    const Check check{reads_, contract::screen_hash(screen)};
    for (Link::PeerId peer : audience()) link_.send(peer, check);
    link_.flush();
    last_check_ = t;
  }
  if (!window_wakes()) pump(&sink, &screen, idle ? kIdleWait : std::chrono::milliseconds(0));
}

void NetHost::wait_until(contract::Nanos deadline, contract::Moment moment,
                         contract::InputSink& sink, contract::ScreenView screen) {
  flush_reads();
  PauseRule::Sink paused(pause_, contract::Player::One, sink);
  contract::PlayerSink host_keys(paused, contract::Player::One);
  // The guest's keys count as input too: they end the guest's pause.
  const int guest_keys = guest_keys_;
  for (;;) {
    wait_window(moment, host_keys, screen, deadline);
    pump(&sink, &screen,
         network_wait(std::chrono::milliseconds(deadline == contract::kForever ? 5 : 0)));
    if (deadline != contract::kForever && inner().now() >= deadline) return;
    if (host_keys.delivered() != 0 || guest_keys_ != guest_keys) return;
  }
}

void NetHost::close() {
  inner().close();
  if (state_ == State::Connecting) return;
  // The guest still plays what it has not seen yet, and then ends.
  flush_reads();
  farewell(audience(), StopReason::Ended);
}

}  // namespace net

#include "net/net_host.h"

#include <algorithm>
#include <exception>
#include <map>

#include "contract/player_sink.h"

namespace net {

namespace {

constexpr const char* kBusy = "a game is already being played on this host";
constexpr const char* kFull = "this match already has as many spectators as it takes";
constexpr const char* kUnknown = "this host has no game to resume with that guest";
constexpr const char* kClear = "this host takes encrypted connections only";
constexpr const char* kMalformed = "this host cannot read what this game sent";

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

class NetHost::Call {
 public:
  Call(NetHost& host, contract::ScreenView screen)
      : host_(host), exceptions_(std::uncaught_exceptions()) {
    host.last_screen_ = screen;
  }
  ~Call() {
    if (std::uncaught_exceptions() > exceptions_) host_.unwound_ = true;
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  NetHost& host_;
  const int exceptions_;
};

NetHost::NetHost(contract::Platform& inner, Link& link, Hello ours, Timing timing)
    : Session(inner, link, std::move(ours), timing), pause_(timing.pause_most) {}

bool NetHost::accept(std::chrono::milliseconds wait) {
  if (state() == State::Connecting) pump(nullptr, nullptr, wait);
  return state() != State::Connecting;
}

namespace {

std::uint32_t reads_in(const ReadRun& run) {
  return run.empties + (run.key.empty() ? 0 : 1);
}

}  // namespace

std::vector<Link::PeerId> NetHost::audience() const {
  std::vector<Link::PeerId> peers;
  if (guest_ != 0) peers.push_back(guest_);
  for (const Spectator& s : spectators_) peers.push_back(s.peer);
  return peers;
}

bool NetHost::spectating(Link::PeerId peer) const {
  return std::any_of(spectators_.begin(), spectators_.end(),
                     [peer](const Spectator& s) { return s.peer == peer; });
}

void NetHost::refuse(Link::PeerId peer, const std::string& why) {
  send(peer, Refuse{why});
  link_.close(peer);
  // Until the close is done (or kJoinWithin has passed) it stays a newcomer
  // that nothing more is taken from.
  const auto newcomer = newcomers_.find(peer);
  if (newcomer != newcomers_.end()) newcomer->second.refused = true;
}

void NetHost::on_hello(Link::PeerId peer, const Hello& hello) {
  const std::string why = mismatch(ours_, hello);
  if (!why.empty()) return refuse(peer, why);
  newcomers_[peer].greeted = true;  // once, however often it says hello
}

void NetHost::on_join(Link::PeerId peer, const Join& join) {
  if (!newcomers_[peer].greeted) return;  // a join comes only behind a matching hello
  if (join.role == Role::Spectator) {
    // It gets the picture as it is at the next look, and the status now.
    if (spectators_.size() >= kMaxSpectators) return refuse(peer, kFull);
    newcomers_.erase(peer);
    link_.admit(peer);
    spectators_.push_back({peer});
    send(peer, Welcome{});
    tell_status();
    link_.flush();
    return;
  }
  if (state() == State::Connecting) {
    guest_ = peer;
    secret_ = join.secret;
    start_playing();
    policy_.start(Clock::now());
  } else if (state() != State::Closed && join.secret == secret_ && join.from >= log_first_ &&
             join.from <= policy_.sent()) {
    // The same guest, back (perhaps before this side noticed it had gone):
    // it gets what it missed.
    if (guest_ != 0) link_.drop(guest_);
    guest_ = peer;
    resume();
  } else {
    return refuse(peer, state() == State::Lost ? kUnknown : kBusy);
  }
  newcomers_.erase(peer);
  link_.admit(peer);
  send(peer, Welcome{});
  send_log(peer, join.from);
  send(peer, told_);
  link_.flush();
}

void NetHost::send_log(Link::PeerId peer, std::uint32_t from) {
  std::uint32_t at = log_first_;  // the first read of the run
  Reads reads{from, {}};
  for (const ReadRun& run : log_) {
    const std::uint32_t size = reads_in(run);
    if (at + size > from) {
      ReadRun rest = run;
      if (from > at) rest.empties -= from - at;  // `from` is inside the run's empties
      reads.runs.push_back(std::move(rest));
      if (reads.runs.size() == kMaxRuns) {
        send(peer, reads);
        reads = Reads{at + size, {}};
      }
    }
    at += size;
  }
  if (!reads.runs.empty()) send(peer, reads);
  link_.flush();
}

void NetHost::send_reads(std::optional<Reads> reads) {
  if (!reads) return;
  if (guest_ != 0) send(guest_, *reads);
  log_.insert(log_.end(), reads->runs.begin(), reads->runs.end());
  // A guest that never says what it has cannot make the host keep more.
  while (log_.size() > kMaxLog) forget_reads(log_first_ + reads_in(log_.front()));
  link_.flush();
}

void NetHost::forget_reads(std::uint32_t received) {
  while (!log_.empty() && log_first_ + reads_in(log_.front()) <= received) {
    log_first_ += reads_in(log_.front());
    log_.pop_front();
  }
}

void NetHost::show_spectators(contract::ScreenView screen, bool last) {
  if (spectators_.empty()) return;
  const auto now = Clock::now();
  const bool newcomer = std::any_of(spectators_.begin(), spectators_.end(), [](const Spectator& s) {
    return s.shown == PictureSource::kNone;
  });
  if (!last && !newcomer && now - last_look_ < kPictureEvery) return;
  last_look_ = now;
  const PictureSource::Version version = pictures_.look(screen);
  // Spectators that have the same picture get the same parts, made once.
  std::map<PictureSource::Version, std::vector<Picture>> made;
  for (Spectator& s : spectators_) {
    if (s.shown == version) continue;
    if (!last && link_.backlog(s.peer) > kPictureBacklog) continue;  // it gets all later
    const auto [parts, fresh] = made.try_emplace(s.shown);
    if (fresh) parts->second = pictures_.since(s.shown);
    for (const Picture& part : parts->second) send(s.peer, part);
    s.shown = version;
  }
  if (!made.empty()) link_.flush();
}

void NetHost::tell_status() {
  Status now{PausedBy::Nobody, static_cast<std::uint8_t>(spectators_.size())};
  if (pause_.paused_by()) {
    now.paused_by = *pause_.paused_by() == contract::Player::One ? PausedBy::Host : PausedBy::Guest;
  }
  set_pause_note(now.paused_by == PausedBy::Guest ? paused_line(pause_.paused_for(), timing_) : "");
  if (now == told_) return;
  if (now.spectators != told_.spectators) inner().set_title_note(spectator_note(now.spectators));
  told_ = now;
  for (Link::PeerId peer : audience()) send(peer, now);
  link_.flush();
}

void NetHost::lose_guest() {
  say_lost(guest_);
  link_.drop(guest_);
  guest_ = 0;
  lose();
}

void NetHost::drop_spectator(Link::PeerId peer) {
  std::erase_if(spectators_, [peer](const Spectator& s) { return s.peer == peer; });
  tell_status();
}

void NetHost::on_left(Link::PeerId peer) {
  // Without a stop before it, a connection that ends is a drop: it may
  // even be forged. The guest comes back with its secret.
  if (guest_ != 0 && peer == guest_) lose_guest();
  if (spectating(peer)) drop_spectator(peer);
  newcomers_.erase(peer);
}

void NetHost::drop_late_newcomers() {
  const auto now = Clock::now();
  for (auto n = newcomers_.begin(); n != newcomers_.end();) {
    if (now - n->second.came >= kJoinWithin) {
      link_.drop(n->first);
      n = newcomers_.erase(n);
    } else {
      ++n;
    }
  }
}

void NetHost::handle(const Incoming& incoming, contract::InputSink* sink) {
  const Link::PeerId peer = incoming.peer;
  switch (incoming.kind) {
    case Link::Event::Kind::Joined:  // it says what it wants in its hello
      newcomers_[peer] = {Clock::now(), false, false};
      return;
    case Link::Event::Kind::Sealed: return;
    case Link::Event::Kind::Left: return on_left(peer);
    case Link::Event::Kind::Received: break;
  }
  if (!incoming.sealed) return from_clear(peer, incoming.message);
  if (newcomers_.count(peer) != 0) return from_newcomer(peer, incoming.message);
  if (!incoming.message) return;  // counted; the guest's and a spectator's connections go on
  if (guest_ != 0 && peer == guest_) return from_guest(*incoming.message, sink);
  if (spectating(peer)) from_spectator(peer, *incoming.message);
}

void NetHost::from_guest(const Message& message, contract::InputSink* sink) {
  std::visit(Overloaded{
                 [&](const Keys& keys) {
                   if (sink == nullptr) return;  // none while accepting
                   PauseRule::Sink paused(pause_, contract::Player::Two, *sink);
                   contract::PlayerSink guest_keys(paused, contract::Player::Two);
                   for (const contract::KeyEvent& event : keys.events) guest_keys.deliver(event);
                   guest_keys_ += guest_keys.delivered();
                 },
                 [&](const Alive& alive) {
                   if (alive.reads <= policy_.sent()) forget_reads(alive.reads);
                   if (state() == State::Playing && unheard(alive)) lose_guest();
                 },
                 [&](const Stop& stop) {
                   const bool out_of_step = stop.reason == StopReason::OutOfStep;
                   guest_ = 0;
                   farewell(audience(), out_of_step ? StopReason::OutOfStep : StopReason::Ended);
                   end(out_of_step ? EndReason::OutOfStep : EndReason::PeerLeft);
                 },
                 [](const auto&) {},  // a second hello or join, or what only a host says
             },
             message);
}

void NetHost::from_clear(Link::PeerId peer, const std::optional<Message>& message) {
  // A hello in the clear comes from a guest of an older version, which
  // learns why it cannot play, or from one that does not seal: no game.
  const auto newcomer = newcomers_.find(peer);
  if (newcomer == newcomers_.end() || newcomer->second.refused) return;
  if (!message) return refuse(peer, kMalformed);
  if (const Hello* hello = std::get_if<Hello>(&*message)) {
    const std::string why = mismatch(ours_, *hello);
    refuse(peer, why.empty() ? kClear : why);
  }
}

void NetHost::from_spectator(Link::PeerId peer, const Message& message) {
  // Only its leaving counts: a spectator's deafness never holds the game
  // (it connects again), and nothing it types reaches the program.
  if (std::holds_alternative<Stop>(message)) drop_spectator(peer);
}

void NetHost::from_newcomer(Link::PeerId peer, const std::optional<Message>& message) {
  if (newcomers_[peer].refused) return;
  if (!message) return refuse(peer, kMalformed);
  std::visit(Overloaded{
                 [&](const Hello& hello) { on_hello(peer, hello); },
                 [&](const Join& join) { on_join(peer, join); },
                 [](const auto&) {},  // nothing else is taken from a peer that has not joined
             },
             *message);
}

void NetHost::pump(contract::InputSink* sink, const contract::ScreenView* screen,
                   std::chrono::milliseconds wait) {
  for (const Incoming& incoming : receive(wait)) handle(incoming, sink);
  // Silence is judged on all that has come by now: a host that was stopped
  // or not run for a while reads what waited for it first.
  const auto any_silent = [&] {
    if (state() == State::Playing && silent(guest_)) return true;
    return std::any_of(spectators_.begin(), spectators_.end(),
                       [&](const Spectator& w) { return silent(w.peer); });
  };
  if (any_silent()) {
    for (const Incoming& incoming : receive(std::chrono::milliseconds(0))) {
      handle(incoming, sink);
    }
  }
  drop_late_newcomers();
  if (state() == State::Playing && silent(guest_)) lose_guest();
  for (auto w = spectators_.begin(); w != spectators_.end();) {
    // A spectator never holds the game: one that went quiet or cannot keep up goes.
    if (silent(w->peer) || link_.backlog(w->peer) > kMaxBehind) {
      // No close behind the stop: it would make the spectator's side throw
      // away what has arrived and not been read, the stop among it. The
      // spectator ends the connection, or the link gives up on it.
      send(w->peer, Stop{StopReason::FellBehind});
      w = spectators_.erase(w);
      tell_status();
    } else {
      ++w;
    }
  }
  keep_alive(audience());
  tell_status();
  if (screen != nullptr) show_spectators(*screen);
  if (state() == State::Lost && screen != nullptr) hold(*screen);
}

void NetHost::hold(const contract::ScreenView& screen) {
  Discard discard;
  while (state() == State::Lost) {
    if (lost_for_good()) {
      farewell(audience(), StopReason::Ended);
      end(EndReason::LinkLost);
    }
    wait_window(contract::Moment::Delay, discard, screen, contract::kForever);
    pump(nullptr, nullptr, network_wait(std::chrono::milliseconds(5)));
    show_spectators(screen);  // one that comes meanwhile sees the held game
  }
  tell_status();
}

void NetHost::key_read(const contract::KeyString& key) {
  inner().key_read(key);
  pause_.read(key);
  send_reads(policy_.read(key, Clock::now()));
}

void NetHost::poll(contract::Moment moment, contract::InputSink& sink,
                   contract::ScreenView screen) {
  const Call call(*this, screen);
  pause_.release(sink);
  PauseRule::Sink paused(pause_, contract::Player::One, sink);
  contract::PlayerSink host_keys(paused, contract::Player::One);
  const bool key_read = moment == contract::Moment::KeyRead;
  // A window sleeps up to a frame in a polling loop's key reads. Where it
  // wakes for the network too, it sleeps there as it would alone, and the
  // read after the guest's keys returns at once, as after its own. Where it
  // cannot, a poll at another moment first keeps it awake, and the sleeping
  // is done below, in the network, which a guest's key wakes.
  const bool guest_typed = guest_keys_ != keys_at_read_;
  if (key_read) keys_at_read_ = guest_keys_;
  if (key_read && (guest_typed || !window_wakes())) {
    poll_window(contract::Moment::Delay, host_keys, screen);
  }
  poll_window(moment, host_keys, screen);
  // The third empty read in a row with nothing arriving is a polling loop
  // waiting for a key.
  const bool idle = key_read && policy_.polling() && host_keys.delivered() == 0;
  // What woke the window is served first.
  const int guest_keys = guest_keys_;
  if (window_wakes()) pump(&sink, &screen, std::chrono::milliseconds(0));
  const SendPolicy::Send out =
      policy_.poll({key_read, host_keys.delivered() != 0 || guest_keys_ != guest_keys,
                    guest_ != 0 && link_.in_flight(guest_)},
                   Clock::now());
  send_reads(out.reads);
  if (out.check) {
    if (guest_ != 0) send(guest_, Check{policy_.reads(), contract::screen_hash(screen)});
    link_.flush();
  }
  if (!window_wakes()) pump(&sink, &screen, idle ? kIdleWait : std::chrono::milliseconds(0));
}

void NetHost::wait_until(contract::Nanos deadline, contract::Moment moment,
                         contract::InputSink& sink, contract::ScreenView screen) {
  const Call call(*this, screen);
  send_reads(policy_.flush());
  pause_.release(sink);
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
  if (state() == State::Connecting) return;
  // The guest still plays what it has not seen yet, and then ends. The
  // program that ended itself did so from its display, whose screen the
  // last call showed; one that unwinds may have lost it already.
  send_reads(policy_.flush());
  if (!unwound_ && last_screen_.pixels != nullptr) show_spectators(last_screen_, true);
  farewell(audience(), unwound_ ? StopReason::Ended : StopReason::Finished);
}

}  // namespace net

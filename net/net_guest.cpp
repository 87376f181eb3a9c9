#include "net/net_guest.h"

#include <algorithm>
#include <random>

namespace net {

namespace {

std::uint64_t new_secret() {
  std::random_device random;
  return (std::uint64_t{random()} << 32) ^ random();
}

}  // namespace

// Collects the local keystrokes and sends them to the host in one message;
// a spectator's go nowhere.
class NetGuest::Forward final : public contract::InputSink {
 public:
  explicit Forward(NetGuest& guest) : guest_(guest) {}
  ~Forward() { flush(); }
  Forward(const Forward&) = delete;
  Forward& operator=(const Forward&) = delete;
  void deliver(const contract::KeyEvent& event) override {
    if (guest_.role_ == Role::Spectator) return;
    keys_.events.push_back(event);
    if (keys_.events.size() == kMaxKeys) flush();
  }
  void flush() {
    if (keys_.events.empty() || guest_.state() != State::Playing) return;
    guest_.send(guest_.host_, keys_);
    guest_.link_.flush();
    keys_.events.clear();
  }

 private:
  NetGuest& guest_;
  Keys keys_;
};

NetGuest::NetGuest(contract::Platform& inner, Link& link, Hello ours, Role role, Timing timing)
    : Session(inner, link, std::move(ours), timing), role_(role), secret_(new_secret()) {
  if (role_ == Role::Spectator) pictures_ = std::make_unique<PictureSink>();
  link_.open();
}

bool NetGuest::join(std::chrono::milliseconds wait) {
  if (state() == State::Connecting) pump(wait);
  return state() != State::Connecting;
}

void NetGuest::out_of_step(const std::string& why) {
  farewell({host_}, StopReason::OutOfStep);
  end(EndReason::OutOfStep, why);
}

void NetGuest::queue_end(EndReason reason) {
  if (!items_.empty() && items_.back().kind == Item::Kind::End) return;
  end_ = reason;
  items_.push_back({Item::Kind::End, {}, {}});
}

void NetGuest::lose_host() {
  // Connects again at once; the host takes the same secret back.
  say_lost(host_, received_);
  lose();
  host_ = 0;
  link_.open();
}

void NetGuest::show_status() {
  if (status_.paused_by == PausedBy::Nobody) return set_pause_note("");
  if (role_ == Role::Spectator) return set_pause_note("paused by a player");
  if (status_.paused_by != PausedBy::Host) return set_pause_note("");
  const auto paused_for =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - paused_since_);
  set_pause_note(paused_line(paused_for, timing_));
}

void NetGuest::on_joined(Link::PeerId peer) {
  host_ = peer;
  if (link_.sealed(peer)) return greet();
  // The hello alone, in the clear, for a host of an older version, which
  // refuses it with the reason; this version's host waits for it sealed.
  send(host_, ours_);
  link_.flush();
}

void NetGuest::greet() {
  // Who this is and where its game was: a resumed player needs only what
  // it has not received.
  send(host_, ours_);
  send(host_, Join{role_, secret_, received_});
  link_.flush();
}

void NetGuest::on_left(Link::PeerId peer, const std::string& why) {
  if (!why.empty()) end(EndReason::NotTheHost, why);
  // Without a stop this is a drop, maybe even a forged one: connect again.
  if (state() == State::Connecting) end(EndReason::NoAnswer);
  if (state() == State::Lost) {
    link_.open();  // an attempt that failed: the wait goes on
  } else if (state() == State::Playing && peer == host_) {
    lose_host();
  }
}

void NetGuest::on_reads(const Reads& reads) {
  if (reads.first != received_) out_of_step("a read result went missing");
  for (const ReadRun& run : reads.runs) {
    received_ += run.empties + (run.key.empty() ? 0 : 1);
    items_.push_back({Item::Kind::Run, run, {}});
  }
}

void NetGuest::on_stop(const Stop& stop) {
  if (stop.reason == StopReason::OutOfStep) end(EndReason::OutOfStep);
  if (stop.reason == StopReason::FellBehind) end(EndReason::FellBehind);
  // What has come is played first (a player's program ends by itself when
  // the host's did); a spectator's window closes with the host's program.
  if (role_ == Role::Player) return queue_end(EndReason::PeerLeft);
  queue_end(stop.reason == StopReason::Finished ? EndReason::Finished : EndReason::MatchOver);
}

void NetGuest::handle(const Incoming& incoming) {
  switch (incoming.kind) {
    case Link::Event::Kind::Joined: return on_joined(incoming.peer);
    case Link::Event::Kind::Sealed:
      if (incoming.peer == host_) greet();
      return;
    case Link::Event::Kind::Left: return on_left(incoming.peer, incoming.why);
    case Link::Event::Kind::Received: break;
  }
  if (incoming.peer != host_ || !incoming.message) return;
  if (incoming.sealed) return from_host(*incoming.message);
  // In the clear only a host of an older version speaks: its refusal.
  const Refuse* refuse = std::get_if<Refuse>(&*incoming.message);
  if (refuse != nullptr && state() == State::Connecting) end(EndReason::Refused, refuse->reason);
}

void NetGuest::from_host(const Message& message) {
  std::visit(Overloaded{
                 [&](const Refuse& refuse) { end(EndReason::Refused, refuse.reason); },
                 [&](const Welcome&) {
                   start_playing();
                   resume();
                   show_status();
                 },
                 [&](const Reads& reads) { on_reads(reads); },
                 [&](const Check& check) {
                   items_.push_back({Item::Kind::Check, {}, check});
                 },
                 [&](const Status& status) {
                   if (status.spectators != status_.spectators)
                     inner().set_title_note(spectator_note(status.spectators));
                   // The host's pause is timed from when this side learnt of it.
                   if (status.paused_by != status_.paused_by) paused_since_ = Clock::now();
                   status_ = status;
                   show_status();
                 },
                 [&](const Alive& alive) {
                   if (state() == State::Playing && unheard(alive)) lose_host();
                 },
                 [&](const Stop& stop) { on_stop(stop); },
                 [&](const Picture& picture) {
                   if (pictures_) pictures_->take(picture);
                 },
                 // What only a guest says.
                 [](const auto&) {},
             },
             message);
}

void NetGuest::pump(std::chrono::milliseconds wait) {
  for (const Incoming& incoming : receive(wait)) handle(incoming);
  // Silence is judged on all that has come by now: a guest that was stopped
  // or not run for a while (a loaded machine) reads what waited for it
  // first, its host's stop among it.
  if (state() == State::Playing && silent(host_)) {
    for (const Incoming& incoming : receive(std::chrono::milliseconds(0))) handle(incoming);
  }
  if (state() == State::Playing && silent(host_)) lose_host();
  if (lost_for_good()) {
    queue_end(EndReason::LinkLost);
    items_.erase(items_.begin(), items_.end() - 1);  // nothing more will come
  }
  if (state() == State::Playing) keep_alive({host_}, received_);
  show_status();  // a pause's countdown
}

void NetGuest::poll_window_to_host(contract::Moment moment, contract::ScreenView screen) {
  Forward forward(*this);
  poll_window(moment, forward, screen);
}

void NetGuest::wait_window_to_host(contract::Moment moment, contract::ScreenView screen,
                                   contract::Nanos deadline) {
  Forward forward(*this);
  wait_window(moment, forward, screen, deadline);
}

void NetGuest::end_if_due() {
  if (items_.empty() || items_.front().kind != Item::Kind::End) return;
  if (end_ != EndReason::LinkLost) farewell({host_}, StopReason::Ended);
  end(end_);
}

void NetGuest::watch() {
  for (;;) {
    wait_window_to_host(contract::Moment::Delay, pictures_->shown(), contract::kForever);
    pump(network_wait(std::chrono::milliseconds(5)));
    if (!items_.empty()) {
      poll_window_to_host(contract::Moment::Delay, pictures_->shown());  // the last picture
      end_if_due();
    }
  }
}

void NetGuest::next_read(contract::InputSink& sink, contract::ScreenView screen) {
  for (;;) {
    while (!items_.empty()) {
      Item& item = items_.front();
      end_if_due();
      if (item.kind == Item::Kind::Check) {
        if (item.check.read != reads_) out_of_step("a screen check at the wrong read");
        if (item.check.hash != contract::screen_hash(screen)) out_of_step("the pictures differ");
        items_.pop_front();
        continue;
      }
      if (item.run.empties > 0) {
        --item.run.empties;
        if (item.run.empties == 0 && item.run.key.empty()) items_.pop_front();
        expected_.clear();
        return;
      }
      expected_ = std::move(item.run.key);
      items_.pop_front();
      sink.deliver(contract::KeyEvent::keystroke(expected_));
      return;
    }
    // Nothing to read yet: keep the window alive and the keys going out
    // until the host's next result arrives.
    wait_window_to_host(contract::Moment::Delay, screen, contract::kForever);
    pump(network_wait(std::chrono::milliseconds(5)));
  }
}

void NetGuest::poll(contract::Moment moment, contract::InputSink& sink,
                    contract::ScreenView screen) {
  if (pictures_) watch();
  // The program's reads take the host's results, not the local keyboard,
  // so the local platform is not told of its key reads (a window would
  // sleep at each read that finds nothing, and fall behind the host). Only
  // the read after one that took a key is told, behind a poll at another
  // moment: as a window's first read after the program was busy, it shows
  // what the key drew as soon as the last frame is one period old.
  poll_window_to_host(moment == contract::Moment::KeyRead ? contract::Moment::Delay : moment,
                      screen);
  if (moment == contract::Moment::KeyRead && took_key_) poll_window_to_host(moment, screen);
  pump(std::chrono::milliseconds(0));
  if (moment == contract::Moment::KeyRead) next_read(sink, screen);
}

void NetGuest::wait_until(contract::Nanos deadline, contract::Moment moment,
                          contract::InputSink& sink, contract::ScreenView screen) {
  if (pictures_) watch();
  static_cast<void>(sink);  // nothing local reaches the program
  for (;;) {
    wait_window_to_host(moment, screen, deadline);
    pump(network_wait(std::chrono::milliseconds(deadline == contract::kForever ? 5 : 0)));
    if (deadline != contract::kForever) {
      if (inner().now() >= deadline) return;
    } else if (!items_.empty() && items_.front().kind == Item::Kind::End) {
      next_read(sink, screen);
    }
  }
}

void NetGuest::key_read(const contract::KeyString& key) {
  inner().key_read(key);
  if (key != expected_) out_of_step("a read took a key the host did not read");
  took_key_ = !key.empty();
  expected_.clear();
  ++reads_;
}

void NetGuest::close() {
  inner().close();
  if (state() == State::Playing) farewell({host_}, StopReason::Ended);
  finish();
}

}  // namespace net

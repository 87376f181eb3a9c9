// The guest side of online play (see net_play.h).
#include <algorithm>

#include "net/net_play.h"

namespace platform::net {

// Collects the local keystrokes and sends them to the host in one message.
class NetGuest::Forward final : public InputSink {
 public:
  explicit Forward(NetGuest& guest) : guest_(guest) {}
  ~Forward() { flush(); }
  Forward(const Forward&) = delete;
  Forward& operator=(const Forward&) = delete;
  void deliver(const KeyEvent& event) override {
    keys_.events.push_back(event);
    if (keys_.events.size() == kMaxKeys) flush();
  }
  void flush() {
    if (keys_.events.empty() || !guest_.welcomed_) return;
    guest_.send(keys_);
    guest_.link_.flush();
    keys_.events.clear();
  }

 private:
  NetGuest& guest_;
  Keys keys_;
};

NetGuest::NetGuest(Platform& inner, Link& link, Hello ours)
    : inner_(inner), link_(link), ours_(std::move(ours)) {}

void NetGuest::send(const Message& message) {
  link_.send(host_, message);
}

bool NetGuest::join(std::chrono::milliseconds wait) {
  for (Link::Event& e : link_.service(wait)) {
    if (e.kind == Link::Event::Kind::Joined) {
      host_ = e.peer;
      link_.send(host_, ours_);
      link_.flush();
    } else if (e.kind == Link::Event::Kind::Left) {
      throw SessionEnded{SessionEnded::Why::Refused, "The host does not answer."};
    } else if (const Refuse* refuse = std::get_if<Refuse>(&e.message)) {
      throw SessionEnded{SessionEnded::Why::Refused, "The host refuses: " + refuse->reason + "."};
    } else if (std::holds_alternative<Welcome>(e.message)) {
      welcomed_ = true;
      last_alive_ = Clock::now();
    } else if (welcomed_) {
      handle(e);  // the game's first messages may come with the welcome
    }
  }
  return welcomed_;
}

void NetGuest::out_of_step(const std::string& why) {
  send(Stop{StopReason::OutOfStep});
  link_.flush();
  closed_ = true;
  throw SessionEnded{SessionEnded::Why::OutOfStep,
                     "The two games are out of step (" + why + "): the game has stopped."};
}

void NetGuest::handle(Link::Event& e) {
  if (e.peer != host_) return;
  if (e.kind == Link::Event::Kind::Left) {
    if (end_message_.empty()) {
      end_message_ = "The other player has left the game.";
      items_.push_back({Item::Kind::End, {}, {}});
    }
    return;
  }
  if (e.kind != Link::Event::Kind::Received) return;
  {
    if (Reads* reads = std::get_if<Reads>(&e.message)) {
      if (reads->first != received_) out_of_step("a read result went missing");
      for (ReadRun& run : reads->runs) {
        received_ += run.empties + (run.key.empty() ? 0 : 1);
        items_.push_back({Item::Kind::Run, std::move(run), {}});
      }
    } else if (const Check* check = std::get_if<Check>(&e.message)) {
      items_.push_back({Item::Kind::Check, {}, *check});
    } else if (const Stop* stop = std::get_if<Stop>(&e.message)) {
      if (stop->reason == StopReason::OutOfStep) {
        closed_ = true;
        throw SessionEnded{SessionEnded::Why::OutOfStep,
                           "The two games are out of step: the game has stopped."};
      }
      if (end_message_.empty()) {
        end_message_ = "The other player has left the game.";
        items_.push_back({Item::Kind::End, {}, {}});
      }
    }
  }
}

void NetGuest::pump(std::chrono::milliseconds wait) {
  for (Link::Event& e : link_.service(wait)) handle(e);
  const auto t = Clock::now();
  if (end_message_.empty() && link_.quiet_for(host_) >= kSilence) {
    end_message_ = "No word from the other player for 5 seconds: the game has ended.";
    items_.push_back({Item::Kind::End, {}, {}});
  }
  // Unreliable and regardless of what else went: it must not wait for resends.
  if (t - last_alive_ >= kKeepAlive) {
    send(Alive{});
    link_.flush();
    last_alive_ = t;
  }
}

void NetGuest::local(Moment moment, ScreenView screen, Nanos deadline) {
  Forward forward(*this);
  if (deadline == kForever) {
    inner_.poll(moment, forward, screen);
  } else {
    inner_.wait_until(deadline, moment, forward, screen);
  }
}

void NetGuest::next_read(InputSink& sink, ScreenView screen) {
  for (;;) {
    while (!items_.empty()) {
      Item& item = items_.front();
      if (item.kind == Item::Kind::End) {
        closed_ = true;
        link_.disconnect(host_);  // the host waits for this
        link_.flush();
        throw SessionEnded{SessionEnded::Why::PeerLeft, end_message_};
      }
      if (item.kind == Item::Kind::Check) {
        if (item.check.read != reads_) out_of_step("a screen check at the wrong read");
        if (item.check.hash != screen_hash(screen)) out_of_step("the pictures differ");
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
      sink.deliver(KeyEvent::keystroke(expected_));
      return;
    }
    // Nothing to read yet: keep the window alive and the keys going out,
    // and sleep in the network until the host's next result arrives.
    local(Moment::Delay, screen, kForever);
    pump(std::chrono::milliseconds(5));
  }
}

void NetGuest::poll(Moment moment, InputSink& sink, ScreenView screen) {
  // The program's reads take the host's results, not the local keyboard,
  // so the local platform is never told of a key read (a window would
  // sleep at each read that finds nothing, and fall behind the host).
  local(moment == Moment::KeyRead ? Moment::Delay : moment, screen, kForever);
  pump(std::chrono::milliseconds(0));
  if (moment == Moment::KeyRead) next_read(sink, screen);
}

void NetGuest::wait_until(Nanos deadline, Moment moment, InputSink& sink, ScreenView screen) {
  static_cast<void>(sink);  // nothing local reaches the program
  for (;;) {
    if (deadline == kForever) {
      local(moment, screen, kForever);
      pump(std::chrono::milliseconds(5));
      if (!items_.empty() && items_.front().kind == Item::Kind::End) {
        closed_ = true;
        throw SessionEnded{SessionEnded::Why::PeerLeft, end_message_};
      }
      continue;
    }
    const Nanos step = std::min(deadline, inner_.now() + Nanos(std::chrono::milliseconds(10)));
    local(moment, screen, step);
    pump(std::chrono::milliseconds(0));
    if (inner_.now() >= deadline) return;
  }
}

void NetGuest::key_read(const KeyString& key) {
  inner_.key_read(key);
  if (key != expected_) out_of_step("a read took a key the host did not read");
  expected_.clear();
  ++reads_;
}

void NetGuest::close() {
  inner_.close();
  if (closed_) return;
  closed_ = true;
  send(Stop{StopReason::Ended});
  link_.disconnect(host_);
  link_.linger(std::chrono::milliseconds(500), kKeepAlive);  // a word to a host that may be gone
}

}  // namespace platform::net

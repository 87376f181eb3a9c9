#pragma once
// The windowless backend: a virtual clock that never sleeps and keyboard
// events supplied by the caller. Tests and the replay tool run the real game
// on it.

#include <deque>
#include <functional>
#include <utility>

#include "contract/platform.h"

namespace backends::headless {

// Thrown when the program waits for input (a pause) that can never arrive.
struct Stalled {};

class HeadlessPlatform final : public contract::Platform {
 public:
  // Called at every poll and wait, before queued events are delivered: the
  // place where a script hands in keys at the moment the program asks.
  using Feeder = std::function<void(contract::Moment, HeadlessPlatform&)>;

  explicit HeadlessPlatform(Feeder feeder = {});

  // Told whenever the virtual clock moves on: `screen` is what shows from
  // `from` until `to`. A recorder of the run (an animated GIF) samples it.
  using TimeObserver =
      std::function<void(contract::ScreenView screen, contract::Nanos from, contract::Nanos to)>;
  void on_time(TimeObserver observer) { on_time_ = std::move(observer); }
  // Lets every exclusive-or put last `time` on the virtual clock, as a put
  // does in the window, so that a beam takes time to grow and vanish. The
  // program reads no clock outside its delay loops, which wait for their
  // whole length whatever happens between: what it draws stays the same.
  void set_put_time(contract::Nanos time) { put_time_ = time; }
  // Lets every key read last `time`, as the window's polling loop waits a
  // frame for a key: a player typing at the program's screens (the
  // computer) then sees time pass in a battle. Changes nothing it draws.
  void set_read_time(contract::Nanos time) { read_time_ = time; }
  // Moves the virtual clock on to `time` (never back), the screen last
  // handed over showing meanwhile: the time a recording gives a key read.
  void advance_to(contract::Nanos time) { advance(time, last_); }

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  // Jumps the virtual clock to the deadline. A wait for kForever during
  // which no event arrives throws Stalled.
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  contract::Nanos now() override { return now_; }
  void close() override { closed_ = true; }

  // Queues an event for delivery at the next poll or wait.
  void push(contract::KeyEvent event) { pending_.push_back(std::move(event)); }
  void push_key(contract::KeyString key) { push(contract::KeyEvent::keystroke(std::move(key))); }

  bool closed() const { return closed_; }
  // The screen as the program last handed it over; null before the first poll.
  const contract::ScreenView* last_screen() const { return seen_ ? &last_ : nullptr; }
  long polls(contract::Moment moment) const { return counts_[static_cast<int>(moment)]; }

 private:
  bool deliver_pending(contract::InputSink& sink);

  void advance(contract::Nanos to, contract::ScreenView screen);

  Feeder feeder_;
  TimeObserver on_time_;
  contract::Nanos put_time_{0};
  contract::Nanos read_time_{0};
  std::deque<contract::KeyEvent> pending_;
  contract::Nanos now_{0};
  bool closed_ = false;
  bool seen_ = false;
  contract::ScreenView last_{nullptr, nullptr};
  long counts_[4] = {0, 0, 0, 0};
};

}  // namespace backends::headless

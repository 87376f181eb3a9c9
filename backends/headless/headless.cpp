/*
 * Runs the program on a virtual clock that moves only by the lengths asked for, so no call sleeps.
 * Each poll or wait lets the feeder queue events, delivers them, and only then may move the clock
 * itself.
 */
#include "backends/headless/headless.h"

#include <utility>

namespace platform {

HeadlessPlatform::HeadlessPlatform(Feeder feeder) : feeder_(std::move(feeder)) {}

bool HeadlessPlatform::deliver_pending(InputSink& sink) {
  bool any = !pending_.empty();
  while (!pending_.empty()) {
    KeyEvent event = std::move(pending_.front());
    pending_.pop_front();
    sink.deliver(event);
  }
  return any;
}

void HeadlessPlatform::advance(Nanos to, ScreenView screen) {
  if (to <= now_) return;
  if (on_time_) on_time_(screen, now_, to);
  now_ = to;
}

void HeadlessPlatform::poll(Moment moment, InputSink& sink, ScreenView screen) {
  ++counts_[static_cast<int>(moment)];
  // Set before the feeder runs, as a feeder that calls advance_to shows the observer this screen.
  last_ = screen;
  seen_ = true;
  if (feeder_) feeder_(moment, *this);
  deliver_pending(sink);
  if (moment == Moment::Put) advance(now_ + put_time_, screen);
  if (moment == Moment::KeyRead) advance(now_ + read_time_, screen);
}

void HeadlessPlatform::wait_until(Nanos deadline, Moment moment, InputSink& sink,
                                  ScreenView screen) {
  ++counts_[static_cast<int>(moment)];
  last_ = screen;
  seen_ = true;
  if (feeder_) feeder_(moment, *this);
  bool delivered = deliver_pending(sink);
  // Events the feeder has just queued count as an arrival; the clock stays where it is.
  if (deadline == kForever) {
    if (!delivered) throw Stalled{};
    return;
  }
  advance(deadline, screen);
}

}  // namespace platform

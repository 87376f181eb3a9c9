#include "backends/headless/headless.h"

#include <utility>

namespace backends::headless {

HeadlessPlatform::HeadlessPlatform(Feeder feeder) : feeder_(std::move(feeder)) {}

bool HeadlessPlatform::deliver_pending(contract::InputSink& sink) {
  bool any = !pending_.empty();
  while (!pending_.empty()) {
    contract::KeyEvent event = std::move(pending_.front());
    pending_.pop_front();
    sink.deliver(event);
  }
  return any;
}

void HeadlessPlatform::advance(contract::Nanos to, contract::ScreenView screen) {
  if (to <= now_) return;
  if (on_time_) on_time_(screen, now_, to);
  now_ = to;
}

void HeadlessPlatform::poll(contract::Moment moment, contract::InputSink& sink,
                            contract::ScreenView screen) {
  ++counts_[static_cast<int>(moment)];
  last_ = screen;
  seen_ = true;
  if (feeder_) feeder_(moment, *this);
  deliver_pending(sink);
  if (moment == contract::Moment::Put) advance(now_ + put_time_, screen);
  if (moment == contract::Moment::KeyRead) advance(now_ + read_time_, screen);
}

void HeadlessPlatform::wait_until(contract::Nanos deadline, contract::Moment moment,
                                  contract::InputSink& sink, contract::ScreenView screen) {
  ++counts_[static_cast<int>(moment)];
  last_ = screen;
  seen_ = true;
  if (feeder_) feeder_(moment, *this);
  bool delivered = deliver_pending(sink);
  if (deadline == contract::kForever) {
    if (!delivered) throw Stalled{};
    return;
  }
  advance(deadline, screen);
}

}  // namespace backends::headless

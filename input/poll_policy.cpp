#include "input/poll_policy.h"

namespace input {

PollPolicy::Step PollPolicy::poll(contract::Moment moment, bool arrived) {
  Step step;
  step.read_after_busy = moment == contract::Moment::KeyRead && idle_reads_ == 0;
  step.hold_frame = moment == contract::Moment::Put && last_ == contract::Moment::KeyRead;
  last_ = moment;
  if (moment == contract::Moment::Put) {
    idle_reads_ = 0;
    step.action = Action::Put;
    return step;
  }
  if (moment != contract::Moment::KeyRead || arrived) {
    idle_reads_ = 0;
    return step;
  }
  if (++idle_reads_ >= 2) step.action = Action::Sleep;
  return step;
}

void PollPolicy::waited(contract::Moment moment) {
  last_ = moment;
  idle_reads_ = 0;
}

}  // namespace input

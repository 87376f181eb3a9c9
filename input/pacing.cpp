/*
 * Each poll is judged against the previous moment and a run of empty key reads, state that waits
 * also reset.
 */
#include "input/pacing.h"

namespace platform {

PollPacing::Step PollPacing::poll(Moment moment, bool arrived) {
  Step step;
  step.read_after_busy = moment == Moment::KeyRead && idle_reads_ == 0;
  step.hold_frame = moment == Moment::Put && last_ == Moment::KeyRead;
  // Both flags above need the previous values, so state changes only from here on.
  last_ = moment;
  if (moment == Moment::Put) {
    idle_reads_ = 0;
    step.action = Action::Put;
    return step;
  }
  if (moment != Moment::KeyRead || arrived) {
    idle_reads_ = 0;
    return step;
  }
  if (++idle_reads_ >= 2) step.action = Action::Sleep;
  return step;
}

void PollPacing::waited(Moment moment) {
  last_ = moment;
  idle_reads_ = 0;
}

}  // namespace platform

// The step check, the key read, the delay loop and the end of the program:
// every point at which the program hands control to the platform.
#include "display/display.h"

namespace display {

void Display::hold_pause() {
  if (!keyboard_.pause_requested()) return;
  keyboard_.begin_pause();
  while (keyboard_.paused()) {
    platform_.wait_until(contract::kForever, contract::Moment::Paused, *this, view());
  }
}

void Display::step_check() {
  platform_.poll(contract::Moment::Delay, *this, view());
  hold_pause();
}

contract::KeyString Display::read_key() {
  platform_.poll(contract::Moment::KeyRead, *this, view());
  hold_pause();
  contract::KeyString key;
  keyboard_.take(key);
  platform_.key_read(key);
  return key;
}

void Display::delay_loop(int iterations) {
  if (iterations <= 0) return;
  // The iterations are not spun: the loop waits on the platform clock for as
  // long as its remaining iterations last, and every wake-up (input, a frame)
  // is a step check. Time spent paused does not count.
  contract::Nanos remaining = kDelayIteration * iterations;
  while (remaining.count() > 0) {
    step_check();
    contract::Nanos start = platform_.now();
    platform_.wait_until(start + remaining, contract::Moment::Delay, *this, view());
    remaining -= platform_.now() - start;
  }
}

void Display::end_program() {
  keyboard_.reset();
  active_ = false;
  platform_.close();
  throw ProgramEnd{0};
}

}  // namespace display

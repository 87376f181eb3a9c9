#include "display/keyboard.h"

#include <utility>

namespace display {

using Kind = contract::KeyEvent::Kind;

void Keyboard::deliver(const contract::KeyEvent& event) {
  if (paused_ || pause_requested_) {
    // Once the pause key is down, an ordinary key or the break key ends the
    // pause (even before the program has reached its step check); it is
    // taken away, as is everything else typed meanwhile. Shift and Ctrl pass.
    if (event.kind == Kind::Key || event.kind == Kind::Break) {
      paused_ = false;
      pause_requested_ = false;
    }
    return;
  }
  switch (event.kind) {
    case Kind::Pause: pause_requested_ = true; return;
    case Kind::Break:
    case Kind::Shift: return;
    case Kind::Key:
    case Kind::Lock:
      if (event.key.empty() || count_ == kCapacity) return;
      queue_[(head_ + count_) % kCapacity] = event.key;
      ++count_;
      return;
  }
}

bool Keyboard::take(contract::KeyString& key) {
  if (count_ == 0) return false;
  key = std::move(queue_[head_]);
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

void Keyboard::begin_pause() {
  pause_requested_ = false;
  paused_ = true;
}

void Keyboard::reset() {
  *this = Keyboard{};
}

}  // namespace display

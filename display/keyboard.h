#pragma once
// The key queue and the pause/break state, fed by the platform.
//
// Ordinary keystrokes wait in a small queue, oldest first; when it is full
// further keystrokes are lost, as on a PC keyboard buffer. The pause key is
// recorded as it arrives and takes effect at the next step check.

#include <array>
#include <cstddef>

#include "contract/key_event.h"

namespace display {

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = contract::kKeyQueueSize;

  // Applies one keyboard event as it arrives (see KeyEvent::Kind).
  void deliver(const contract::KeyEvent& event);

  // Takes the oldest waiting key string; false when the queue is empty.
  bool take(contract::KeyString& key);
  std::size_t waiting() const { return count_; }

  // True once a pause key has arrived while running; the step check then
  // calls begin_pause() and waits until paused() turns false.
  bool pause_requested() const { return pause_requested_; }
  void begin_pause();
  bool paused() const { return paused_; }

  // Empties the queue and the pause state.
  void reset();

 private:
  std::array<contract::KeyString, kCapacity> queue_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool pause_requested_ = false;
  bool paused_ = false;
};

}  // namespace display

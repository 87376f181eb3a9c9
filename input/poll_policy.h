#pragma once
// What a real-time backend (one that shows the picture to a person as it is
// drawn) does at each call, the same for the window and the browser
// whatever shows the picture:
//
// - An exclusive-or put is held kPutTime (contract/screen.h), so that a
//   beam is seen growing. The first put after a key read starts what the
//   key does, and a tank's move is two puts, off and on again: no frame
//   shows the screen between those two.
// - The first key read after anything happened returns at once: the
//   program may still be acting on a key it took. Further reads with
//   nothing arriving are a polling loop waiting for a key, and the backend
//   may sleep until a key or its next frame.
// - Repeats of held keys that fell due are handed over as keystrokes.
//
// Pure: fed the moments and whether input arrived, it says what to do.

#include <vector>

#include "contract/key_event.h"
#include "contract/platform.h"
#include "input/key_repeat.h"

namespace input {

class PollPolicy {
 public:
  enum class Action {
    Put,     // hold the put for kPutTime, presenting meanwhile
    Return,  // return at once
    Sleep,   // a polling loop waits: sleep until input or a frame
  };
  struct Step {
    Action action = Action::Return;
    // The first put after a key read: no frame until the next poll or wait.
    bool hold_frame = false;
    // A key read after the program was busy (drew, put or waited): what it
    // drew may be shown at once.
    bool read_after_busy = false;
  };

  // A poll at `moment`; `arrived` when it delivered input just now.
  Step poll(contract::Moment moment, bool arrived);
  // A wait_until at `moment`.
  void waited(contract::Moment moment);
  // Input arrived while the poll slept: the next read is again the first
  // after something happened.
  void input_arrived() { idle_reads_ = 0; }

 private:
  contract::Moment last_ = contract::Moment::Delay;  // of the last poll or wait
  int idle_reads_ = 0;                               // key reads in a row with nothing arriving
};

// Hands the repeats that `repeats` has due by `t` to `deliver` as
// keystrokes, in time order; `buffer` is reused between calls.
template <typename Deliver>
void deliver_repeats(KeyRepeat& repeats, contract::Nanos t, std::vector<TimedKey>& buffer,
                     Deliver deliver) {
  buffer.clear();
  repeats.take_due(t, buffer);
  for (TimedKey& key : buffer) deliver(contract::KeyEvent::keystroke(std::move(key.key)));
}

}  // namespace input

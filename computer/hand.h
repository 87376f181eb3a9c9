#pragma once
// The computer's keys on their way into the program's one key queue, which
// it shares with the other player's keyboard.
//
// A keystroke that finds the queue full is lost. A person holding a battle
// key keeps it full, since the key repeats faster than beams let the game
// read (each read frees one place, and the next repeat takes it); a key
// pressed at a read would find no room. So the hand holds each key the
// computer presses until the queue has room for it, and hands it over at
// the first call after a read freed a place, before what the keyboard
// delivers in that call: in the order of time, the computer's key has waited
// longer than the repeat that would have taken the place. It never drops a
// key and never takes more than the places the reads free, so the other
// player's keys still go in as fast as they did, less the computer's.
//
// It learns how full the queue is as the keyboard's buffer knows it: the
// keystrokes handed over, less the ones the reads took, at most its size; a
// read that finds nothing shows it empty. What the keys are it does not
// look at (a pause's keys, which never reach the queue, are set right at
// the next read that finds nothing). Since it knows where its keys wait in
// the queue, it also knows which read took each of them.

#include <cstdint>
#include <deque>
#include <vector>

#include "contract/key_event.h"
#include "contract/platform.h"

namespace computer {

class Hand {
 public:
  struct Key {
    contract::KeyString key;
    std::int64_t id = 0;  // the press's number, from 1 on
    bool with_next = false;
  };

  // Holds `key` until the queue has room; returns the press's number. With
  // `with_next`, also until the next press: the two go in together, as
  // keys a person presses as one movement reach the keyboard's buffer.
  std::int64_t press(contract::KeyString key, bool with_next = false);
  // The other player's keyboard delivered a keystroke.
  void typed();
  // A key read took `took` (false: it found the queue empty).
  void read(bool took);
  // Hands the held keys the queue has room for to `deliver`, oldest first.
  template <typename Deliver>
  void deliver(Deliver deliver) {
    for (std::size_t n = ready(); n > 0 && waiting_ < contract::kKeyQueueSize; --n) {
      ++waiting_;
      queued_.push_back({held_.front().id, waiting_});
      deliver(held_.front().key);
      held_.pop_front();
    }
  }

  // Keys pressed and not yet handed over.
  bool holding() const { return !held_.empty(); }
  // The number of the last press that a read has taken or that was lost
  // (presses go in in order), and how many reads there have been.
  std::int64_t settled() const { return settled_; }
  std::int64_t reads() const { return reads_; }
  // The keystrokes in the program's queue, as far as it knows.
  std::size_t waiting() const { return waiting_; }
  // The press whose key was handed over and not read yet, and the reads
  // still before it; false when none waits.
  bool first_waiting(std::int64_t& id, std::size_t& ahead) const;
  // Gives up the keys still held (a new field showed: in a full buffer they
  // would have been lost); returns their presses' numbers.
  std::vector<std::int64_t> drop_held();
  // A movement given up before its last key: what of it was pressed goes in.
  void end_movement() {
    for (Key& key : held_) key.with_next = false;
  }

 private:
  // How many held keys from the first on may go: not one of a movement
  // whose last key is not pressed yet.
  std::size_t ready() const;

  struct Queued {
    std::int64_t id;
    std::size_t place;  // 1 = the next read takes it
  };
  std::deque<Key> held_;
  std::deque<Queued> queued_;
  std::size_t waiting_ = 0;  // keystrokes in the program's queue, as far as known
  std::int64_t next_id_ = 1;
  std::int64_t settled_ = 0;
  std::int64_t reads_ = 0;
};

}  // namespace computer

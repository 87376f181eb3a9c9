#pragma once
// Online a pause belongs to the side that made it: only a key of that side
// ends it, and what the other side types meanwhile waits and follows the key
// that ends it, in order. (On one machine the key that ends a pause, and
// everything typed during it, is thrown away; online that would let one
// player swallow the other's keys by pausing again and again.) Shift and
// Ctrl changes pass at once, as they do during a pause anyway. A side pauses
// at most once in kPauseGap: a pause key sooner is dropped, so that pausing
// again and again cannot stop the game for the other player. And a pause
// that has lasted `most` (kPauseMost) may be ended by the other side too,
// with a key typed from then on; the side that paused may then pause again
// only `most` later, so that the other side plays at least as long as it
// waited.
//
// What waited for a pause enters the program only as its key queue has room
// (kKeyQueueSize keystrokes; the rest would be lost), and whatever is typed
// behind it waits its turn: every key typed during a pause takes effect
// after it, in order. The room is known from the program's key reads: a
// read that finds nothing leaves the queue empty, one that takes a key
// frees a place. A key typed when nothing waits goes to the program at
// once, and is lost to a full queue as on one machine. At most kMaxWaiting
// keys wait; one beyond them is lost, as beyond a keyboard buffer.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>

#include "contract/controls.h"
#include "contract/key_event.h"

namespace net {

inline constexpr std::chrono::milliseconds kPauseGap{1000};
inline constexpr std::chrono::milliseconds kPauseMost{60000};

class PauseRule {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PauseRule(std::chrono::milliseconds most = kPauseMost,
                     Clock::time_point (*clock)() = &Clock::now)
      : most_(most), clock_(clock) {}

  // Takes `event`, typed by `player`, and passes on to `program` what may
  // go now.
  void deliver(contract::Player player, const contract::KeyEvent& event,
               contract::InputSink& program);
  // The program's key read took `key` ("" for nothing).
  void read(const contract::KeyString& key);
  // Passes on to `program` what waits and now may go (after read()).
  void release(contract::InputSink& program);

  std::optional<contract::Player> paused_by() const { return paused_by_; }
  // How long the pause has lasted (zero without one); from `most` on, a
  // key of the other side ends it.
  std::chrono::milliseconds paused_for() const;
  // Keys waiting, for the tests.
  std::size_t waiting() const { return waiting_.size(); }

  // The sink one player types into.
  class Sink final : public contract::InputSink {
   public:
    Sink(PauseRule& rule, contract::Player player, contract::InputSink& program)
        : rule_(rule), player_(player), program_(program) {}
    void deliver(const contract::KeyEvent& event) override {
      rule_.deliver(player_, event, program_);
    }

   private:
    PauseRule& rule_;
    contract::Player player_;
    contract::InputSink& program_;
  };

  static constexpr std::size_t kMaxWaiting = 512;

 private:
  struct Typed {
    contract::Player player;
    contract::KeyEvent event;
    Clock::time_point at;  // when it came
    bool held = false;     // it has waited for a pause
  };
  // Whether `typed` must wait for the pause to end.
  bool held(const Typed& typed) const;
  // Hands `typed` to the program under the rule; true when it ended a pause.
  bool apply(const Typed& typed, contract::InputSink& program);

  const std::chrono::milliseconds most_;
  Clock::time_point (*clock_)();
  std::map<contract::Player, Clock::time_point> free_at_;  // each side may pause from then on
  std::optional<contract::Player> paused_by_;
  Clock::time_point paused_at_{};
  std::deque<Typed> waiting_;                   // in the order typed
  std::size_t room_ = contract::kKeyQueueSize;  // places left in the program's queue, at least
};

}  // namespace net

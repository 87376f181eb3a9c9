#pragma once
// Online a pause belongs to the side that made it: only a key of that side
// ends it, and what the other side types meanwhile waits and follows the key
// that ends it, in order. (On one machine the key that ends a pause, and
// everything typed during it, is thrown away; online that would let one
// player swallow the other's keys by pausing again and again.) Shift and
// Ctrl changes pass at once, as they do during a pause anyway. And a side
// pauses at most once in kPauseGap: a pause key sooner is dropped, so that
// pausing again and again cannot stop the game for the other player.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "contract/controls.h"
#include "contract/key_event.h"

namespace net {

inline constexpr std::chrono::milliseconds kPauseGap{1000};

class PauseRule {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PauseRule(Clock::time_point (*clock)() = &Clock::now) : clock_(clock) {}

  // Passes `event`, typed by `player`, on to `program`, or holds it.
  void deliver(contract::Player player, const contract::KeyEvent& event,
               contract::InputSink& program);
  std::optional<contract::Player> paused_by() const { return paused_by_; }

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

 private:
  static constexpr std::size_t kMaxHeld = 32;  // more than a keyboard buffer holds
  Clock::time_point (*clock_)();
  std::map<contract::Player, Clock::time_point> last_pause_;
  std::optional<contract::Player> paused_by_;
  std::vector<contract::KeyEvent> held_;
};

}  // namespace net

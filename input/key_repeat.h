#pragma once
// Repeats of the held battle keys, for each player on their own.
//
// A desktop repeats only the key pressed last, so when player 2 holds a key
// the tank of player 1, whose key is still held, stands still. This model
// repeats, for each player, the battle key that player pressed last and
// still holds: after the repeat delay, then once per repeat interval. A
// released key stops at once; when a player lets go of the key that
// repeats while still holding an earlier one, the earlier one repeats again
// from one interval after the release (and not before its own delay has
// passed). The pause key ends every repeat, as on a PC keyboard: a key
// held through a pause stays silent until it is pressed anew, so no repeat
// can end the pause.
//
// It is pure: driven by press and release calls with times on the
// platform's clock, it says when the next repeat falls due and hands out
// the repeats due by a given time, both players' interleaved in time order.
// A held key is named by a source number chosen by the caller (a keyboard
// scan code, a pad's control).

#include <array>
#include <chrono>
#include <vector>

#include "contract/controls.h"
#include "contract/key_event.h"
#include "contract/platform.h"

namespace input {

struct RepeatTiming {
  contract::Nanos delay{std::chrono::milliseconds(500)};  // from the press to the first repeat
  contract::Nanos interval{33'333'333};                   // between repeats (30 per second)
};

struct TimedKey {
  contract::Nanos time;
  contract::KeyString key;
  bool operator==(const TimedKey&) const = default;
};

class KeyRepeat {
 public:
  enum class Mode {
    PerPlayer,  // each player's last held key repeats
    SingleKey,  // as a PC keyboard: only the key pressed last of all
  };
  explicit KeyRepeat(RepeatTiming timing = {}, Mode mode = Mode::PerPlayer);

  // `source` went down at `t` and gives `key`, a battle key of `player`
  // (see battle_key_player in contract/controls.h). A
  // source already held is pressed again (it becomes the last pressed).
  void press(int source, contract::Player player, contract::KeyString key, contract::Nanos t);
  // The keyboards' rule: `source` went down at `t` and made the keystroke
  // `event`. A battle key (battle_key_player) is held until `source` goes
  // up; the pause key ends every repeat; any other keystroke repeats as the
  // desktop or the browser repeats it.
  void keystroke(int source, const contract::KeyEvent& event, contract::Nanos t);
  // `source` went up at `t`; a source not held is ignored.
  void release(int source, contract::Nanos t);
  // Everything held goes up (the window lost the keyboard).
  void release_all();
  // The pause key went down: nothing held repeats until pressed again; the
  // keys' releases are still seen.
  void stop_repeats();
  bool holds(int source) const;

  // Appends the repeats due at or before `t` to `out` in time order (player
  // 1's first at equal times). After a stall (a suspended machine) repeats
  // more than kMaxLate old are dropped rather than delivered in a burst.
  void take_due(contract::Nanos t, std::vector<TimedKey>& out);
  // When the next repeat falls due; kForever while nothing repeats.
  contract::Nanos next_due() const;

  static constexpr contract::Nanos kMaxLate{std::chrono::milliseconds(250)};

 private:
  struct Held {
    int source;
    contract::KeyString key;
    contract::Nanos pressed;
    bool silent = false;  // held through the pause key
  };
  struct PlayerKeys {
    std::vector<Held> held;                     // oldest first; the last one repeats unless silent
    contract::Nanos next = contract::kForever;  // its next repeat
  };
  // The player holding `source`, or -1.
  int holder(int source) const;

  RepeatTiming timing_;
  Mode mode_;
  std::array<PlayerKeys, contract::kPlayers.size()> players_;
};

}  // namespace input

#pragma once
// One tank's player: sees each screen, and answers what it saw a reaction
// time ago with a key, no faster than its key rate allows.
//
// A player knows at once where its own keys took its tank (it pressed them),
// but sees the other tank, the barriers and every new field only after its
// reaction time. When the field changes, or the battle ends, it stops until
// it has taken in the new picture; after firing it waits to see what the
// shot did. At a new field, a level that expects a rush reckons with the
// other tank setting off straight at it until it could have seen otherwise.

#include <cstdint>
#include <deque>

#include "computer/chance.h"
#include "computer/level.h"
#include "computer/sight.h"
#include "computer/tank_keys.h"
#include "contract/platform.h"

namespace computer {

class Brain {
 public:
  Brain(contract::Player player, Level level, std::uint64_t seed);

  // The screen as it shows at `now`.
  void see(const Sight& sight, contract::Nanos now);
  // The key to press at `now`, or "" for none.
  contract::KeyString act(contract::Nanos now);

  contract::Player player() const { return player_; }
  const Profile& profile() const { return profile_; }

 private:
  struct Percept {
    Sight sight;
    contract::Nanos shown;    // when the screen showed it
    contract::Nanos visible;  // when the player has taken it in
  };
  struct Move {
    contract::Nanos at;
    Action action;
  };

  contract::Nanos reaction();
  bool startled() const;
  int own_x() const;
  // Where the other tank is now, as far as the player can tell, and the way
  // it walks (see Position).
  int their_x(contract::Nanos now, int& heading) const;
  Action think(contract::Nanos now);

  contract::Player player_;
  Profile profile_;
  Chance chance_;
  std::deque<Percept> coming_;  // pictures not yet taken in, oldest first
  Percept known_{};             // the picture the player acts on
  bool knows_ = false;
  Sight latest_;  // the screen as it shows now
  struct Sighting {
    contract::Nanos shown;
    int x;
  };
  std::deque<Sighting> their_track_;  // where the other tank was seen, oldest first
  Sight field_;                       // the field it is on (its scene and barriers)
  contract::Nanos field_shown_{0};    // when it showed
  std::deque<Move> moves_;            // own keys since the known picture showed
  contract::Nanos next_key_{0};
  contract::Nanos result_due_{0};  // after firing: when the shot's outcome is taken in
  int early_shots_ = 0;            // shots from one step off since the picture last changed
  int shots_unseen_ = 0;           // shots since the picture last changed
};

}  // namespace computer

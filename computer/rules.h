#pragma once
// The rules of a battle as a player learns them, and the choice of the next
// move. A beam hits the other tank when the two tanks' left edges are within
// 10 pixels; a barrier stops every beam fired from a column it covers, from
// 40 pixels left of its centre to 10 right, wherever it lies between the
// tanks. Each key moves a tank 10 pixels, its left edge kept within 2..580.

#include <span>

#include "computer/level.h"
#include "computer/sight.h"
#include "computer/tank_keys.h"

namespace computer {

inline constexpr int kStep = 10;
inline constexpr int kLeftmost = 2;
inline constexpr int kRightmost = 580;
inline constexpr int kReach = 10;

// A barrier stops what a tank at `x` fires.
bool covered(int x, std::span<const Barrier> barriers);
// A tank at `shooter` that fires hits the one at `target`.
bool hits(int shooter, int target, std::span<const Barrier> barriers);
// Where a tank at `x` is after `action`.
int moved(int x, Action action);

struct Position {
  int me = 0;    // the left edge of the tank to move
  int them = 0;  // the other tank's
  std::span<const Barrier> barriers;
  int heading = 0;  // the way the other tank is walking: -1 left, 1 right, 0 not seen to walk
  bool jittering = false;  // it moves to and fro: it may be two steps from where it was seen
};

// What a player gets wrong this time.
struct Slips {
  bool misjudges_reach = false;  // fires from one step too far away
  bool forgets_barrier = false;  // fires from under a barrier
  bool fires_early = false;      // fires from one step too far away, in case it came closer
  bool dares = false;            // steps where it can be hit and cannot hit back
};

// The next key of a player with `profile` in `position`: Fire when its beam
// would hit (as it judges), or, firing early, may hit a tank that came
// closer since it was seen (up to three steps off from one that comes or
// moves to and fro, else one); else a step out of reach of a tank that can
// hit it, or towards the nearest column it can hit from, never into one where
// it can be hit and cannot answer unless it dares; None to stay, and let a
// walking tank come.
Action choose(const Position& position, const Profile& profile, Slips slips = {});

}  // namespace computer

#pragma once
// The rules of a battle as a player learns them. A beam hits the other tank
// when the two tanks' left edges are within 10 pixels; a barrier stops every
// beam fired from a column it covers, from 40 pixels left of its centre to
// 10 right, wherever it lies between the tanks. Each key moves a tank 10
// pixels, its left edge kept within 2..580.

#include <span>

#include "computer/sight.h"
#include "computer/tank_keys.h"

namespace computer {

inline constexpr int kStep = 10;
inline constexpr int kLeftmost = 2;
inline constexpr int kRightmost = 580;
inline constexpr int kReach = 10;
// Far enough to walk from one edge to the other.
inline constexpr int kMostSteps = (kRightmost - kLeftmost) / kStep + 1;

// The two tanks' left edges are close enough for a beam to hit.
bool in_reach(int a, int b);
// A barrier stops what a tank at `x` fires.
bool covered(int x, std::span<const Barrier> barriers);
// A tank at `shooter` that fires hits the one at `target`.
bool hits(int shooter, int target, std::span<const Barrier> barriers);
// Where a tank at `x` is after `action`.
int moved(int x, Action action);

// The steps from `from` to the nearest column where `good` holds, walking
// both ways at once (the right first at equal distance): the signed number
// of steps (negative: left), and where it ends; false when there is none.
template <typename Good>
bool nearest(int from, Good good, int& steps, int& at) {
  int left = from;
  int right = from;
  for (int n = 0; n <= kMostSteps; ++n) {
    if (good(right)) {
      steps = n;
      at = right;
      return true;
    }
    if (good(left)) {
      steps = -n;
      at = left;
      return true;
    }
    left = moved(left, Action::Left);
    right = moved(right, Action::Right);
  }
  return false;
}

// A tank at `target` can be hit by one that walks from `from`: the column
// nearest to `from` where it could fire and hit.
bool firing_column(int from, int target, std::span<const Barrier> barriers, int& steps, int& at);

}  // namespace computer

#include "computer/rules.h"

#include <algorithm>
#include <cstdlib>

namespace computer {

namespace {

constexpr int kCoverLeft = 40;
constexpr int kCoverRight = 10;

}  // namespace

bool in_reach(int a, int b) {
  return std::abs(a - b) <= kReach;
}

bool covered(int x, std::span<const Barrier> barriers) {
  return std::any_of(barriers.begin(), barriers.end(), [x](const Barrier& b) {
    return b.centre_x - kCoverLeft <= x && x <= b.centre_x + kCoverRight;
  });
}

bool hits(int shooter, int target, std::span<const Barrier> barriers) {
  return in_reach(shooter, target) && !covered(shooter, barriers);
}

int moved(int x, Action action) {
  if (action == Action::Left) return std::max(x - kStep, kLeftmost);
  if (action == Action::Right) return std::min(x + kStep, kRightmost);
  return x;
}

bool firing_column(int from, int target, std::span<const Barrier> barriers, int& steps, int& at) {
  return nearest(
      from, [&](int x) { return hits(x, target, barriers); }, steps, at);
}

}  // namespace computer

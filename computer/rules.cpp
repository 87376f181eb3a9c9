#include "computer/rules.h"

#include <algorithm>
#include <cstdlib>

namespace computer {

namespace {

constexpr int kCoverLeft = 40;
constexpr int kCoverRight = 10;
// Far enough to walk from one edge to the other.
constexpr int kMostSteps = (kRightmost - kLeftmost) / kStep + 1;
// How far a player walks to meet a coming tank beside a barrier.
constexpr int kAmbushSteps = 3;

bool in_reach(int a, int b) {
  return std::abs(a - b) <= kReach;
}

// Walks from `me` to the nearest column where `good` holds, both ways at
// once, the right first: the signed number of steps, or none.
template <typename Good>
bool nearest(int me, Good good, int& steps) {
  int left = me;
  int right = me;
  for (int n = 0; n <= kMostSteps; ++n) {
    if (good(right)) {
      steps = n;
      return true;
    }
    if (good(left)) {
      steps = -n;
      return true;
    }
    left = moved(left, Action::Left);
    right = moved(right, Action::Right);
  }
  return false;
}

Action by_steps(int steps) {
  return steps > 0 ? Action::Right : steps < 0 ? Action::Left : Action::None;
}

Action towards(int me, int target) {
  if (target > me) return Action::Right;
  if (target < me) return Action::Left;
  return Action::None;
}

}  // namespace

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

Action choose(const Position& p, const Profile& profile, Slips slips) {
  if (profile.play == Play::Walking) {
    return in_reach(p.me, p.them) ? Action::Fire : towards(p.me, p.them);
  }
  const bool free_to_fire = slips.forgets_barrier || !covered(p.me, p.barriers);
  const int gap = std::abs(p.me - p.them);
  const bool coming = p.heading != 0 && (p.them < p.me) == (p.heading > 0);
  const int early_reach = kReach + (p.jittering || coming ? 3 : 1) * kStep;
  const bool one_step_off =
      (gap <= early_reach && slips.fires_early) || (gap <= kReach + kStep && slips.misjudges_reach);
  if (free_to_fire && (gap <= kReach || one_step_off)) return Action::Fire;
  const bool threatened = in_reach(p.me, p.them) && !covered(p.them, p.barriers);
  if (threatened && profile.dodges) {
    // Away from the other tank; at an edge, past it.
    const Action away = p.me >= p.them ? Action::Right : Action::Left;
    return moved(p.me, away) != p.me ? away
                                     : (away == Action::Right ? Action::Left : Action::Right);
  }
  int steps = 0;
  // A tank on its way is not chased: it comes, or stops. While one walks
  // away, get ready for its return beside a barrier, where the last step it
  // takes into reach is covered and its shot stopped.
  const bool leaving = p.heading != 0 && (p.them < p.me) == (p.heading < 0);
  if (leaving && profile.waits) {
    const int toward = p.them > p.me ? kStep : -kStep;
    const auto ambush = [&](int x) {
      return !covered(x, p.barriers) && covered(x + toward, p.barriers) &&
             std::abs(p.them - x) > kReach + kStep && (p.them > x) == (toward > 0);
    };
    if (nearest(p.me, ambush, steps) && std::abs(steps) <= kAmbushSteps) return by_steps(steps);
  }
  if (p.heading != 0 && profile.waits && free_to_fire) return Action::None;
  const auto shot = [&](int x) { return hits(x, p.them, p.barriers); };
  if (nearest(p.me, shot, steps)) {
    // Not through a column where it could be hit and could not answer,
    // unless it dares: waiting there may never end either.
    const Action step = by_steps(steps);
    const int next = moved(p.me, step);
    const bool exposed =
        in_reach(next, p.them) && !covered(p.them, p.barriers) && covered(next, p.barriers);
    return exposed && !slips.dares ? Action::None : step;
  }
  // It cannot be hit where it stands: wait in the nearest column that is
  // free to fire and out of its reach, ready for when it comes out.
  const bool them_free = !covered(p.them, p.barriers);
  const auto ready = [&](int x) {
    return !covered(x, p.barriers) && !(in_reach(x, p.them) && them_free);
  };
  if (nearest(p.me, ready, steps)) return by_steps(steps);
  return Action::None;
}

}  // namespace computer

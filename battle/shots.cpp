#include "battle/shots.h"

#include <cstdlib>

#include "battle/battle.h"

namespace battle {

namespace {

// Puts the shot image down the column from y0 in steps of `step` while y has
// not passed `limit`, then the same puts again, which removes the beam.
void put_beam(display::Display& d, const BattleState& state, int shooter_x, int y0, int step,
              int limit) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = y0; step > 0 ? y <= limit : y >= limit; y += step) {
      d.xor_put(shooter_x + 18, y, state.shot);
    }
  }
}

// Blocking looks only at the shooter's x: within 40 left or 10 right of the
// barrier's centre.
bool covers(const Barrier& barrier, int shooter_x) {
  return barrier.x - 40 <= shooter_x && shooter_x <= barrier.x + 10;
}

// The shot of `shooter` at `target`, decided before it is drawn. The beam
// starts at y0 and steps by `step`; a blocked beam runs until the barrier's
// centre height plus `blocked_offset`, any other until `far_limit`.
std::optional<RoundOutcome> fire(display::Display& d, BattleState& state, const Tank& shooter,
                                 Tank& target, int y0, int step, int blocked_offset, int far_limit,
                                 RoundOutcome shooter_wins) {
  const int x = shooter.x;
  if (covers(state.barrier1, x)) {
    put_beam(d, state, x, y0, step, state.barrier1.y + blocked_offset);
  } else if (covers(state.barrier2, x)) {
    put_beam(d, state, x, y0, step, state.barrier2.y + blocked_offset);
  } else if (std::abs(target.x - shooter.x) <= 10) {
    put_beam(d, state, x, y0, step, far_limit);
    target.armour = target.armour - 1;
    // The battlefield stays as it is under the round result.
    if (target.armour == 0) return shooter_wins;
    start_new_field(d, state);
  } else {
    put_beam(d, state, x, y0, step, far_limit);
  }
  return std::nullopt;
}

}  // namespace

// Up from just above the cannon; a blocked beam ends at the barrier's centre.
std::optional<RoundOutcome> fire_player2(display::Display& d, BattleState& state) {
  return fire(d, state, state.player2, state.player1, 245, -11, 0, 1, RoundOutcome::Player2Won);
}

// Down from just below the cannon; a blocked beam ends 5 above the centre.
std::optional<RoundOutcome> fire_player1(display::Display& d, BattleState& state) {
  return fire(d, state, state.player1, state.player2, 30, 11, -5, 280, RoundOutcome::Player1Won);
}

}  // namespace battle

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
bool covers(int barrier_x, int shooter_x) {
  return barrier_x - 40 <= shooter_x && shooter_x <= barrier_x + 10;
}

}  // namespace

std::optional<RoundOutcome> fire_player2(display::Display& d, BattleState& state) {
  const int x = state.bottom_x;
  if (covers(state.b1x, x)) {
    put_beam(d, state, x, 245, -11, state.b1y);
  } else if (covers(state.b2x, x)) {
    put_beam(d, state, x, 245, -11, state.b2y);
  } else if (std::abs(state.top_x - state.bottom_x) <= 10) {
    put_beam(d, state, x, 245, -11, 1);
    state.armour1 = state.armour1 - 1;
    // The battlefield stays as it is under the round result.
    if (state.armour1 == 0) return RoundOutcome::Player2Won;
    start_new_field(d, state);
  } else {
    put_beam(d, state, x, 245, -11, 1);
  }
  return std::nullopt;
}

std::optional<RoundOutcome> fire_player1(display::Display& d, BattleState& state) {
  const int x = state.top_x;
  if (covers(state.b1x, x)) {
    put_beam(d, state, x, 30, 11, state.b1y - 5);
  } else if (covers(state.b2x, x)) {
    put_beam(d, state, x, 30, 11, state.b2y - 5);
  } else if (std::abs(state.bottom_x - state.top_x) <= 10) {
    put_beam(d, state, x, 30, 11, 280);
    state.armour2 = state.armour2 - 1;
    if (state.armour2 == 0) return RoundOutcome::Player1Won;
    start_new_field(d, state);
  } else {
    put_beam(d, state, x, 30, 11, 280);
  }
  return std::nullopt;
}

}  // namespace battle

#pragma once
// A new battlefield on the cleared screen: brown ground under a white line,
// random grass, specks and trees, and two grey barriers at random places.

#include "battle/battle_state.h"
#include "display/display.h"

namespace battle {

// Draws the field from 534 random fractions and stores the barrier centres
// in state.barrier1 and state.barrier2.
void generate_battlefield(display::Display& d, BattleState& state);

}  // namespace battle

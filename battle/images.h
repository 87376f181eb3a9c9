#pragma once
// The three images a battle puts with exclusive-or: drawn on the visible
// screen and captured at every battle entry.

#include "battle/battle_state.h"
#include "display/display.h"

namespace battle {

// Draws and captures the shot image and both tank images (state.player1.image,
// state.player2.image) into `state`.
// Every drawing call names its colour, so the colour states found don't matter.
void build_images(display::Display& d, BattleState& state);

}  // namespace battle

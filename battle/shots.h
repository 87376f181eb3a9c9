#pragma once
// Shots: a vertical beam from the firing tank's cannon, decided before it is
// drawn as blocked by barrier 1, blocked by barrier 2, a hit or a miss.

#include <optional>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "display/display.h"

namespace battle {

// A hit costs the other player one armour point. If that leaves armour above
// 0 a new field starts and the result is empty, as it is for a blocked shot
// or a miss; at armour 0 the result is the round's end, won by the shooter.
std::optional<RoundOutcome> fire_player1(display::Display& d, BattleState& state);
std::optional<RoundOutcome> fire_player2(display::Display& d, BattleState& state);

}  // namespace battle

#pragma once
// One round of a match: images, armour, a sequence of fields and the polling
// loop with movement, status line and quit prompt.

#include "battle/battle_state.h"
#include "display/display.h"
#include "flow/match_record.h"
#include "flow/program.h"

namespace battle {

// Runs the round and returns the screen that follows it: a round result when
// a player's armour reaches 0, the final result when the players quit.
flow::ScreenId run_battle(display::Display& d, flow::MatchRecord& match,
                          const flow::Observer& observer);

// The battle's actions on its own state.

// Clears the screen, draws a new battlefield and puts both tanks at their
// start positions. Armour is left as it is.
void start_new_field(display::Display& d, BattleState& state);

enum class Tank { Top, Bottom };
enum class Direction { Left, Right };

// Takes the tank off the screen, steps it by state.step and puts it back;
// x stays within 2 to 580.
void move_tank(display::Display& d, BattleState& state, Tank tank, Direction direction);

}  // namespace battle

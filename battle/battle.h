#pragma once
// One round of a match: images, armour, a sequence of fields and the polling
// loop with movement, status line and quit prompt.

#include <functional>

#include "battle/battle_state.h"
#include "battle/match_record.h"
#include "display/display.h"

namespace battle {

// How a round ended: a player's armour reached 0, or the players quit.
enum class RoundOutcome { Player1Won, Player2Won, Quit };

// Optional watcher for tests and tools, called on every pass of the battle
// loop just before its key read; the battle never depends on it.
using PassObserver = std::function<void(const BattleState&, const MatchRecord&)>;

// Runs the round to its end and says how it ended. The match record is only
// read (status line); counting the round is the result screens' business.
RoundOutcome run_battle(display::Display& d, const MatchRecord& match,
                        const PassObserver& on_pass = {});

// The battle's actions on its own state.

// Clears the screen, draws a new battlefield and puts both tanks at their
// start positions. Armour is left as it is.
void start_new_field(display::Display& d, BattleState& state);

enum class Direction { Left, Right };

// Takes the tank off the screen, moves it `step` pixels and puts it back;
// x stays within 2 to 580.
void move_tank(display::Display& d, Tank& tank, int step, Direction direction);

}  // namespace battle

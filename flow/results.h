#pragma once
// Round and match results, printed on text row 23 over the battlefield
// still on the screen.

#include "battle/match_record.h"
#include "display/display.h"
#include "flow/program.h"

namespace flow {

// Counts the round for its winner and waits for "C"; returns FinalResult
// once five rounds have been played, otherwise Battle for the next round.
ScreenId round_won_by_player1(display::Display& d, MatchRecord& match);
ScreenId round_won_by_player2(display::Display& d, MatchRecord& match);

// Shows the overall winner (or a tie) with the counts, waits for any key and
// asks to play again: "Y" resets the counts and returns Battle, "N" returns
// ClosingScreen.
ScreenId final_result(display::Display& d, MatchRecord& match);

}  // namespace flow

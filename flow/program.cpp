#include "flow/program.h"

#include "battle/battle.h"
#include "flow/instructions.h"
#include "flow/quit_screens.h"
#include "flow/results.h"
#include "flow/title_menu.h"

namespace flow {

const char* screen_name(ScreenId screen) {
  switch (screen) {
    case ScreenId::TitleMenu: return "title-menu";
    case ScreenId::Instructions: return "instructions";
    case ScreenId::QuitConfirmation: return "quit-confirmation";
    case ScreenId::ClosingScreen: return "closing-screen";
    case ScreenId::Battle: return "battle";
    case ScreenId::RoundWonByPlayer1: return "round-won-by-player-1";
    case ScreenId::RoundWonByPlayer2: return "round-won-by-player-2";
    case ScreenId::FinalResult: return "final-result";
  }
  return "unknown";
}

namespace {

// A round result when a player's armour reached 0, the final result when
// the players quit.
ScreenId screen_after(battle::RoundOutcome outcome) {
  switch (outcome) {
    case battle::RoundOutcome::Player1Won: return ScreenId::RoundWonByPlayer1;
    case battle::RoundOutcome::Player2Won: return ScreenId::RoundWonByPlayer2;
    case battle::RoundOutcome::Quit: return ScreenId::FinalResult;
  }
  return ScreenId::FinalResult;
}

}  // namespace

// Each screen returns the one to enter next, so entering screens never
// nests: one screen runs at a time, and only the match record travels on.
void run_program(display::Display& d, const Observer& observer) {
  d.switch_to_graphics();
  ScreenId next = ScreenId::TitleMenu;
  MatchRecord match;
  for (;;) {
    if (observer.on_enter) observer.on_enter(next);
    switch (next) {
      case ScreenId::TitleMenu: next = title_menu(d, match); break;
      case ScreenId::Instructions: next = instructions(d); break;
      case ScreenId::QuitConfirmation: next = quit_confirmation(d); break;
      case ScreenId::Battle:
        next = screen_after(battle::run_battle(d, match, observer.on_battle_pass));
        break;
      case ScreenId::RoundWonByPlayer1: next = round_won_by_player1(d, match); break;
      case ScreenId::RoundWonByPlayer2: next = round_won_by_player2(d, match); break;
      case ScreenId::FinalResult: next = final_result(d, match); break;
      case ScreenId::ClosingScreen: closing_screen(d);  // ends the program
    }
  }
}

}  // namespace flow

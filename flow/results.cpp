#include "flow/results.h"

namespace flow {

namespace {

using display::Ending;

ScreenId after_round(display::Display& d, const MatchRecord& match) {
  for (;;) {
    platform::KeyString key = d.read_key();
    if (key == "c" || key == "C") break;
  }
  if (match.wins1 + match.wins2 == 5) return ScreenId::FinalResult;
  return ScreenId::Battle;
}

}  // namespace

ScreenId round_won_by_player1(display::Display& d, MatchRecord& match) {
  d.locate(23, 10);
  d.print_text("Player 1 wins this round!!Press C to continue.", Ending::EndLine);
  match.wins1 = match.wins1 + 1;
  return after_round(d, match);
}

ScreenId round_won_by_player2(display::Display& d, MatchRecord& match) {
  d.locate(23, 10);
  d.print_text("Player 2 wins this round!! Press C to continue.", Ending::EndLine);
  match.wins2 = match.wins2 + 1;
  return after_round(d, match);
}

ScreenId final_result(display::Display& d, MatchRecord& match) {
  const char* message = "You have tied!!";
  const char* separator = "/";
  if (match.wins1 > match.wins2) {
    message = "Player 1 wins overall!";
    separator = " / ";
  } else if (match.wins2 > match.wins1) {
    message = "Player 2 wins overall!";
    separator = " / ";
  }
  d.locate(23, 10);
  d.print_text(message, Ending::Continue);
  d.print_number(match.wins1, Ending::Continue);
  d.print_text(separator, Ending::Continue);
  d.print_number(match.wins2, Ending::Continue);
  while (d.read_key().empty()) {
  }

  d.locate(23, 10);
  d.print_text("Play again<y/n>?              ", Ending::EndLine);
  for (;;) {
    platform::KeyString key = d.read_key();
    if (key == "Y" || key == "y") {
      match.wins1 = 0;
      match.wins2 = 0;
      return ScreenId::Battle;
    }
    if (key == "N" || key == "n") return ScreenId::ClosingScreen;
  }
}

}  // namespace flow

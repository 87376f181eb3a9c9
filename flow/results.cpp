#include "flow/results.h"

#include "battle/yes_no.h"

namespace flow {

namespace {

using display::Ending;

// The winner's round is counted and the players are asked to go on.
ScreenId round_won(display::Display& d, MatchRecord& match, battle::PlayerScore& winner,
                   const char* message) {
  d.locate(23, 10);
  d.print_text(message, Ending::EndLine);
  winner.wins = winner.wins + 1;
  for (;;) {
    contract::KeyString key = d.read_key();
    if (key == "c" || key == "C") break;
  }
  if (match.player1.wins + match.player2.wins == 5) return ScreenId::FinalResult;
  return ScreenId::Battle;
}

}  // namespace

ScreenId round_won_by_player1(display::Display& d, MatchRecord& match) {
  return round_won(d, match, match.player1, "Player 1 wins this round!!Press C to continue.");
}

// Unlike player 1's message, this one has a blank after "!!".
ScreenId round_won_by_player2(display::Display& d, MatchRecord& match) {
  return round_won(d, match, match.player2, "Player 2 wins this round!! Press C to continue.");
}

ScreenId final_result(display::Display& d, MatchRecord& match) {
  // A tie needs an early quit, such as at 1 and 1, since five rounds cannot split evenly.
  const char* message = "You have tied!!";
  const char* separator = "/";
  if (match.player1.wins > match.player2.wins) {
    message = "Player 1 wins overall!";
    separator = " / ";
  } else if (match.player2.wins > match.player1.wins) {
    message = "Player 2 wins overall!";
    separator = " / ";
  }
  d.locate(23, 10);
  d.print_text(message, Ending::Continue);
  d.print_number(match.player1.wins, Ending::Continue);
  d.print_text(separator, Ending::Continue);
  d.print_number(match.player2.wins, Ending::Continue);
  while (d.read_key().empty()) {
  }

  d.locate(23, 10);
  // The trailing blanks overwrite the win counts printed on this row.
  d.print_text("Play again<y/n>?              ", Ending::EndLine);
  if (!battle::read_yes_or_no(d)) return ScreenId::ClosingScreen;
  match.player1.wins = 0;
  match.player2.wins = 0;
  return ScreenId::Battle;
}

}  // namespace flow

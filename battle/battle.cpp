#include "battle/battle.h"

#include <cstdint>
#include <optional>

#include "battle/battlefield.h"
#include "battle/images.h"
#include "battle/shots.h"
#include "battle/yes_no.h"

namespace battle {

namespace {

using display::Ending;

// Armour on the left and right, the round wins between them. Printed on
// every pass, so it also repairs what the quit prompt left on the row.
void print_status_line(display::Display& d, const BattleState& state, const MatchRecord& match) {
  d.locate(23, 2);
  d.print_integer(static_cast<std::int16_t>(state.player1.armour), Ending::EndLine);
  d.locate(23, 77);
  d.print_integer(static_cast<std::int16_t>(state.player2.armour), Ending::EndLine);
  d.locate(23, 10);
  d.print_number(match.player1.wins, Ending::Continue);
  d.print_text("/", Ending::Continue);
  d.print_number(match.player2.wins, Ending::Continue);
  d.print_text("           ", Ending::EndLine);
}

// True when the players confirm; on "N" the prompt is blanked and the
// battle goes on with both tanks where they were.
bool confirm_quit(display::Display& d) {
  d.locate(23, 10);
  d.print_text("ARE YOU SURE<Y/N>?         ", Ending::EndLine);
  if (read_yes_or_no(d)) return true;
  d.locate(23, 25);
  d.print_text("                  ", Ending::EndLine);
  return false;
}

void put_at_start(display::Display& d, Tank& tank, int x, int y) {
  tank.x = x;
  tank.y = y;
  d.xor_put(x, y, tank.image);
}

}  // namespace

void start_new_field(display::Display& d, BattleState& state) {
  d.clear();
  generate_battlefield(d, state);
  put_at_start(d, state.player2, 300, 250);
  put_at_start(d, state.player1, 200, 5);
}

void move_tank(display::Display& d, Tank& tank, int step, Direction direction) {
  d.xor_put(tank.x, tank.y, tank.image);
  if (direction == Direction::Left) {
    tank.x = tank.x - step;
    if (tank.x <= 2) tank.x = 2;
  } else {
    tank.x = tank.x + step;
    if (tank.x >= 580) tank.x = 580;
  }
  d.xor_put(tank.x, tank.y, tank.image);
}

RoundOutcome run_battle(display::Display& d, const MatchRecord& match,
                        const PassObserver& on_pass) {
  // Colour number 0 shows black from here on, also under what is left of
  // the title menu while the images are drawn.
  d.set_colours(15, 0);
  BattleState state;
  build_images(d, state);
  state.player1.armour = 10;
  state.player2.armour = 10;
  start_new_field(d, state);

  for (;;) {
    print_status_line(d, state, match);
    if (on_pass) on_pass(state, match);
    contract::KeyString key = d.read_key();
    state.step = 10;
    if (key == "<" || key == ",") move_tank(d, state.player1, state.step, Direction::Left);
    if (key == ">" || key == ".") move_tank(d, state.player1, state.step, Direction::Right);
    if (key == " ") {
      if (std::optional<RoundOutcome> end = fire_player1(d, state)) return *end;
    }
    if (key == "4") move_tank(d, state.player2, state.step, Direction::Left);
    if (key == "6") move_tank(d, state.player2, state.step, Direction::Right);
    if (key == "0") {
      if (std::optional<RoundOutcome> end = fire_player2(d, state)) return *end;
    }
    if (key == "Q" || key == "q") {
      if (confirm_quit(d)) return RoundOutcome::Quit;
    }
  }
}

}  // namespace battle

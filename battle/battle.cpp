#include "battle/battle.h"

#include <cstdint>
#include <optional>

#include "battle/battlefield.h"
#include "battle/images.h"
#include "battle/shots.h"

namespace battle {

namespace {

using display::Ending;

// Armour on the left and right, the round wins between them. Printed on
// every pass, so it also repairs what the quit prompt left on the row.
void print_status_line(display::Display& d, const BattleState& state, const MatchRecord& match) {
  d.locate(23, 2);
  d.print_integer(static_cast<std::int16_t>(state.armour1), Ending::EndLine);
  d.locate(23, 77);
  d.print_integer(static_cast<std::int16_t>(state.armour2), Ending::EndLine);
  d.locate(23, 10);
  d.print_number(match.wins1, Ending::Continue);
  d.print_text("/", Ending::Continue);
  d.print_number(match.wins2, Ending::Continue);
  d.print_text("           ", Ending::EndLine);
}

// True when the players confirm; on "N" the prompt is blanked and the
// battle goes on with both tanks where they were.
bool confirm_quit(display::Display& d) {
  d.locate(23, 10);
  d.print_text("ARE YOU SURE<Y/N>?         ", Ending::EndLine);
  for (;;) {
    platform::KeyString key = d.read_key();
    if (key == "Y" || key == "y") return true;
    if (key == "N" || key == "n") {
      d.locate(23, 25);
      d.print_text("                  ", Ending::EndLine);
      return false;
    }
  }
}

}  // namespace

void start_new_field(display::Display& d, BattleState& state) {
  d.clear();
  generate_battlefield(d, state);
  state.bottom_x = 300;
  state.top_x = 200;
  state.bottom_y = 250;
  state.top_y = 5;
  d.xor_put(300, 250, state.bottom_tank);
  d.xor_put(200, 5, state.top_tank);
}

void move_tank(display::Display& d, BattleState& state, Tank tank, Direction direction) {
  int& x = tank == Tank::Top ? state.top_x : state.bottom_x;
  const int y = tank == Tank::Top ? state.top_y : state.bottom_y;
  const display::Image& image = tank == Tank::Top ? state.top_tank : state.bottom_tank;
  d.xor_put(x, y, image);
  if (direction == Direction::Left) {
    x = x - state.step;
    if (x <= 2) x = 2;
  } else {
    x = x + state.step;
    if (x >= 580) x = 580;
  }
  d.xor_put(x, y, image);
}

RoundOutcome run_battle(display::Display& d, const MatchRecord& match,
                        const PassObserver& on_pass) {
  // Colour number 0 shows black from here on, also under what is left of
  // the title menu while the images are drawn.
  d.set_colours(15, 0);
  BattleState state;
  build_images(d, state);
  state.armour1 = 10;
  state.armour2 = 10;
  start_new_field(d, state);

  for (;;) {
    print_status_line(d, state, match);
    if (on_pass) on_pass(state, match);
    platform::KeyString key = d.read_key();
    state.step = 10;
    if (key == "<" || key == ",") move_tank(d, state, Tank::Top, Direction::Left);
    if (key == ">" || key == ".") move_tank(d, state, Tank::Top, Direction::Right);
    if (key == " ") {
      if (std::optional<RoundOutcome> end = fire_player1(d, state)) return *end;
    }
    if (key == "4") move_tank(d, state, Tank::Bottom, Direction::Left);
    if (key == "6") move_tank(d, state, Tank::Bottom, Direction::Right);
    if (key == "0") {
      if (std::optional<RoundOutcome> end = fire_player2(d, state)) return *end;
    }
    if (key == "Q" || key == "q") {
      if (confirm_quit(d)) return RoundOutcome::Quit;
    }
  }
}

}  // namespace battle

#pragma once
// Everything one battle keeps while it runs: built at battle entry, shared by
// the battle's actions (moves, shots, new fields), dropped when it ends.

#include "display/image.h"

namespace battle {

struct BattleState {
  int top_x = 200;  // left edge of player 1's tank (cannon down)
  int top_y = 5;
  int bottom_x = 300;  // left edge of player 2's tank (cannon up)
  int bottom_y = 250;
  int armour1 = 10;  // hits player 1 can still take
  int armour2 = 10;
  int step = 10;  // pixels per key press
  int b1x = 0;    // barrier centres of the current field
  int b1y = 0;
  int b2x = 0;
  int b2y = 0;
  display::Image shot;         // 6 x 11, one segment of a beam
  display::Image top_tank;     // 41 x 29
  display::Image bottom_tank;  // 41 x 29
};

}  // namespace battle

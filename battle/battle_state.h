#pragma once
// Everything one battle keeps while it runs: built at battle entry, shared by
// the battle's actions (moves, shots, new fields), dropped when it ends.

#include "display/image.h"

namespace battle {

// One player's tank: where it stands, the hits it can still take and how it
// looks. Player 1's tank is at the top, its cannon pointing down; player 2's
// at the bottom, its cannon pointing up.
struct Tank {
  int x = 0;  // left edge of the image
  int y = 0;  // top edge, the same for the whole battle
  int armour = 0;
  display::Image image;  // 41 x 29
};

// A barrier's centre, placed anew for each field.
struct Barrier {
  int x = 0;
  int y = 0;
};

struct BattleState {
  Tank player1;
  Tank player2;
  int step = 10;  // pixels per key press
  Barrier barrier1;
  Barrier barrier2;     // drawn over barrier 1 where they overlap
  display::Image shot;  // 6 x 11, one segment of a beam
};

}  // namespace battle

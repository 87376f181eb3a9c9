#include "battle/images.h"

namespace battle {

namespace {

using display::Shape;

// Body, the two tracks and their treads, shared by both tanks.
void draw_hull(display::Display& d) {
  d.line(80, 80, 120, 108, 14, Shape::FilledBox);
  d.line(80, 80, 90, 108, 6, Shape::Outline);
  d.line(110, 80, 119, 108, 6, Shape::Outline);
  for (int y = 80; y <= 108; y += 4) {
    d.line(80, y, 90, y, 6);
    d.line(110, y, 119, y, 6);
  }
}

// A tank drawn in the same place each time, its turret centred at
// (100, turret_y) and its cannon drawn by `cannon` from the point just left
// of the turret's centre. The cannon string's fill leaves colour 14 current,
// so its last line repaints the turret outline under the cannon.
display::Image draw_tank(display::Display& d, int turret_y, const char* cannon) {
  draw_hull(d);
  d.ellipse(100, turret_y, 7, 6);
  // For the turret at 90 this seed lies in the yellow body below it and
  // changes nothing.
  d.flood_fill(100, 100, 14, 6);
  d.plot(99, turret_y, 14);
  d.draw_macro(cannon);
  return d.capture(80, 80, 120, 108);
}

}  // namespace

void build_images(display::Display& d, BattleState& state) {
  d.line(300, 300, 305, 310, 10, Shape::FilledBox);
  state.shot = d.capture(300, 300, 305, 310);
  // Player 2's cannon points up, then player 1's down over the same place.
  state.player2.image = draw_tank(d, 100, "C6 B H1 B U3 U12 R4 D12 B D3 B G1 B U7 P14,6 D7 ");
  state.player1.image = draw_tank(d, 90, "C6 B G1 B D3 D12 R4 U12 B U3 B H1 B D7 P14,6 U7 ");
}

}  // namespace battle

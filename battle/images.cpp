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

}  // namespace

void build_images(display::Display& d, BattleState& state) {
  d.line(300, 300, 305, 310, 10, Shape::FilledBox);
  state.shot = d.capture(300, 300, 305, 310);

  // Cannon pointing up. The cannon string's fill leaves colour 14 current,
  // so its last line repaints the turret outline under the cannon.
  draw_hull(d);
  d.ellipse(100, 100, 7, 6);
  d.flood_fill(100, 100, 14, 6);
  d.plot(99, 100, 14);
  d.draw_macro("C6 B H1 B U3 U12 R4 D12 B D3 B G1 B U7 P14,6 D7 ");
  state.bottom_tank = d.capture(80, 80, 120, 108);

  // Cannon pointing down, drawn over the same place. The fill seed lies in
  // the yellow body below the turret and changes nothing.
  draw_hull(d);
  d.ellipse(100, 90, 7, 6);
  d.flood_fill(100, 100, 14, 6);
  d.plot(99, 90, 14);
  d.draw_macro("C6 B G1 B D3 D12 R4 U12 B U3 B H1 B D7 P14,6 U7 ");
  state.top_tank = d.capture(80, 80, 120, 108);
}

}  // namespace battle

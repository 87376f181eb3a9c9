#include "battle/battlefield.h"

#include "display/numeric.h"

namespace battle {

namespace {

// floor(r * k) of the next random fraction. The product is formed in double
// precision, where it is exact; in single precision some floors come out wrong.
double floor_of_next(display::Display& d, double k) {
  double r = static_cast<double>(d.random_fraction());
  return display::floor_value(r * k);
}

struct TerrainPoint {
  int x;
  int y;
};

// x from 1 to 640, then y from 40 to 239, each from its own fraction. The
// values are whole, so the conversion to a pixel coordinate keeps them.
TerrainPoint next_terrain_point(display::Display& d) {
  double x = floor_of_next(d, 640) + 1;
  double y = floor_of_next(d, 200) + 40;
  return {display::to_integer(x), display::to_integer(y)};
}

// The centre from floor(r * width) + left, then y from 40 to 239, each from
// its own fraction; an outline in black filled grey from the centre.
Barrier place_barrier(display::Display& d, double width, double left) {
  Barrier barrier;
  barrier.x = display::to_integer(floor_of_next(d, width) + left);
  barrier.y = display::to_integer(floor_of_next(d, 200) + 40);
  d.ellipse(barrier.x, barrier.y, 20, 0, 0.4F);
  d.flood_fill(barrier.x, barrier.y, 8, 0);
  return barrier;
}

}  // namespace

void generate_battlefield(display::Display& d, BattleState& state) {
  d.line(1, 300, 640, 300, 15);
  d.line(1, 1, 640, 290, 6, display::Shape::FilledBox);

  // The strings draw in the colour of the point plotted just before them.
  for (int i = 1; i <= 50; ++i) {
    TerrainPoint p = next_terrain_point(d);
    d.plot(p.x, p.y, 2);
    d.draw_macro("U3 R1 U3 d3 l1 d2 L1 U2 L1 U1 L1 U1 L1");
  }
  for (int i = 1; i <= 200; ++i) {
    TerrainPoint p = next_terrain_point(d);
    d.plot(p.x, p.y, 0);
  }
  for (int i = 1; i <= 15; ++i) {
    TerrainPoint p = next_terrain_point(d);
    d.plot(p.x, p.y, 2);
    d.draw_macro("U3 R1 U3 d3 l1 d2 L2 U2 L2 R2 D2 R2 U10 C14 U3");
  }

  // Barrier 2 may overlap barrier 1 and is then drawn and filled over it.
  state.barrier1 = place_barrier(d, 300, 40);
  state.barrier2 = place_barrier(d, 320, 300);
}

}  // namespace battle

/*
 * Scatters random points over a cleared screen, prints fixed text over them and polls for a key
 * before handing back the title menu as the next screen.
 */
#include "flow/instructions.h"

#include "display/numeric.h"

namespace flow {

namespace {

using display::Ending;

void print_at(display::Display& d, int row, int column, const char* text) {
  d.locate(row, column);
  d.print_text(text, Ending::EndLine);
}

// floor(r * k + 1) of the next random fraction, the product exact in double.
double next_star_coordinate(display::Display& d, double k) {
  double r = static_cast<double>(d.random_fraction());
  // The fraction stays below 1, so the result runs from 1 to k: with k = 640, 0 gives 1 and 0.5
  // gives 321.
  return display::floor_value(r * k + 1);
}

}  // namespace

ScreenId instructions(display::Display& d) {
  d.clear();
  d.set_colours(15, 0);

  // x from 1 to 640, y from 1 to 350: points at 640 or 350 fall off the screen.
  for (int i = 1; i <= 200; ++i) {
    // x takes its random value before y; swapping the two would change the star field.
    double x = next_star_coordinate(d, 640);
    double y = next_star_coordinate(d, 350);
    d.plot(display::to_integer(x), display::to_integer(y));
  }

  // Text follows the points because each character writes its whole cell, background included,
  // blotting out the points beneath.
  print_at(d, 4, 5, "     Welcome to MURGOLAX, the directions aren't that hard, just");
  print_at(d, 5, 5, "use the < key to move player 1 left, and the > key to move player");
  print_at(d, 6, 5, "one right. To shoot with player 1 just hit the spacebar.  To move ");
  print_at(d, 7, 5, "player 2 use 4 to move left, and 6 to move right.  To shoot hit 0.");
  print_at(d, 8, 5, "It is easiest to use the number keypad.");
  print_at(d, 9, 5, "     The players each start with 10 armour points, these determine");
  print_at(d, 10, 5, "who will win.  Who ever runs out first will lose.  Watch for the 2 ");
  print_at(d, 11, 5, "barriers!  After each point is taken off, you are placed randomly.  ");
  print_at(d, 12, 5, "are played to determine just who is the true victor.  At any time");
  print_at(d, 13, 5, "Five rounds press Q to quit.  Player 1 is on the top, his points  ");
  print_at(d, 14, 5, "are on the left.  Player 2 is on the bottom, his points are on the ");
  print_at(d, 15, 5, "right.  For more information see read.me.");
  print_at(d, 17, 5, "Player 1");
  print_at(d, 19, 6, "< = Left     > = Right    {space} = shoot");
  print_at(d, 21, 5, "Player 2");
  print_at(d, 23, 6, " 4 = Left    6 = Right    0 = shoot");

  // read_key gives an empty string when no key waits, yet each turn still polls the platform and
  // honours a pause.
  while (d.read_key().empty()) {
  }
  return ScreenId::TitleMenu;
}

}  // namespace flow

#include "flow/title_menu.h"

namespace flow {

namespace {

using display::Ending;
using display::Shape;

void print_at(display::Display& d, int row, int column, const char* text) {
  d.locate(row, column);
  d.print_text(text, Ending::EndLine);
}

// A wheel is two rings round the same centre.
void draw_wheel(display::Display& d, int x, int y) {
  d.ellipse(x, y, 7, 8);
  d.ellipse(x, y, 3, 8);
}

// The tank on the right, barrel pointing left, moved `dx` pixels; its barrel
// box from barrel_left to barrel_left + 50.
void draw_tank(display::Display& d, int dx, int barrel_left) {
  d.line(500 + dx, 275, 550 + dx, 300, 8, Shape::FilledBox);
  d.line(barrel_left, 280, barrel_left + 50, 290, 8, Shape::FilledBox);
  // Each string draws in colour 8 because it follows a point plotted in 8.
  d.plot(435 + dx, 312, 8);
  d.draw_macro("E10  R150 F10");
  d.plot(435 + dx, 317, 8);
  d.draw_macro("U5 D5 E10  R150 F10 U5 B L1 P8,8");
  d.plot(445 + dx, 318, 8);
  d.draw_macro("E7 R136 F7 D5 G10 L130 H10 U5");
  d.plot(448 + dx, 318, 8);
  d.draw_macro("E5 R134 F5 D5 G7 L130 H7 U5 B L1 P8,8");
  draw_wheel(d, 460 + dx, 320);
  for (int x = 480 + dx; x <= 560 + dx; x += 20) draw_wheel(d, x, 322);
  draw_wheel(d, 580 + dx, 320);
}

void draw_screen(display::Display& d) {
  // Colour number 0 shows light grey from here: the panel.
  d.set_colours(1, 7);
  d.line(0, 0, 640, 350, 1, Shape::FilledBox);
  d.line(10, 10, 630, 340, 0, Shape::FilledBox);
  draw_tank(d, 0, 450);
  // 400 pixels to the left, the barrel on the turret's other side.
  draw_tank(d, -400, 150);
  print_at(d, 3, 29, "MURGOLAX v 1.3b");
  print_at(d, 11, 5, "P)lay the game");
  print_at(d, 10, 5, "I)ntstructions");
  print_at(d, 12, 5, "Q)uit the game");
  print_at(d, 11, 25, "Feel free to copy and share this game with others.");
  print_at(d, 12, 25, "Thank you for playing MURGOLAX.");
  print_at(d, 13, 25, "A tank duel for two players on one keyboard.");
  print_at(d, 15, 35, "MURGOLAX project");
  print_at(d, 16, 30, "Made for one keyboard and two players");
  print_at(d, 17, 35, "Fire beams, dodge barriers");
  print_at(d, 18, 33, "Five rounds make a match");
  print_at(d, 5, 25, "!!HAVE THE NUM-LOCK ON!!");
}

// Beams from both barrels meet in the middle, vanish, and an explosion flashes
// there. Everything is erased again, except that the beam boxes also cover
// the barrel tips at x = 200 and 450.
void animate_cycle(display::Display& d) {
  d.line(200, 280, 280, 290, 4, Shape::FilledBox);
  d.line(360, 280, 450, 290, 4, Shape::FilledBox);
  d.delay_loop(5500);
  d.line(280, 280, 320, 290, 4, Shape::FilledBox);
  d.line(320, 280, 360, 290, 4, Shape::FilledBox);
  d.delay_loop(5500);
  d.line(200, 280, 280, 290, 0, Shape::FilledBox);
  d.line(360, 280, 450, 290, 0, Shape::FilledBox);
  d.delay_loop(5500);
  d.line(280, 280, 320, 290, 0, Shape::FilledBox);
  d.line(320, 280, 360, 290, 0, Shape::FilledBox);
  d.delay_loop(5500);

  d.ellipse(320, 285, 10, 4);
  d.flood_fill(320, 285, 4, 4);
  for (int r = 10; r <= 80; r += 4) d.ellipse(320, 285, static_cast<float>(r), 4, 0.4F);
  d.delay_loop(18500);
  d.ellipse(320, 285, 10, 0);
  d.flood_fill(320, 285, 0, 0);
  for (int r = 10; r <= 80; r += 4) d.ellipse(320, 285, static_cast<float>(r), 0, 0.4F);
  d.delay_loop(29999);
  d.delay_loop(29999);
}

}  // namespace

ScreenId title_menu(display::Display& d, MatchRecord& match) {
  match = MatchRecord{};
  draw_screen(d);
  // Keys typed during a cycle wait in the queue; one is taken per cycle.
  for (;;) {
    animate_cycle(d);
    contract::KeyString key = d.read_key();
    if (key == "P" || key == "p") return ScreenId::Battle;
    if (key == "I" || key == "i") return ScreenId::Instructions;
    if (key == "Q" || key == "q") return ScreenId::QuitConfirmation;
  }
}

}  // namespace flow

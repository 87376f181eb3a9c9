// Drawing macro strings: the game's own strings pixel for pixel, the number
// format, prefixes, scaling, rotation and the faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "tests/support/headless_display.h"

namespace {

using display::Display;
using display::Shape;

struct Point {
  int x;
  int y;
};

struct Pixel {
  int x;
  int y;
  int colour;
};

struct ColourCount {
  int colour;
  long count;
};

::testing::AssertionResult pixel_is(const Display& d, const Pixel& want) {
  const int got = d.pixel(want.x, want.y);
  if (got == want.colour) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << want.x << "," << want.y << ") got " << got << " want " << want.colour;
}

// Counts over the whole screen, so a stray or missing pixel anywhere shows up even where no single
// pixel is checked.
long count_colour(const Display& d, int colour) {
  return std::count(d.pixels().begin(), d.pixels().end(), static_cast<std::uint8_t>(colour));
}

// The text of the error a call stops with; "" when it returns normally.
template <typename F>
std::string error_of(F&& call) {
  // Only display::Error is turned into text; an exception of another type passes through and fails
  // the test.
  try {
    call();
  } catch (const display::Error& e) {
    return e.what();
  }
  return "";
}

// A graphics screen of its own for each row of a table.
struct Screen {
  test_support::HeadlessDisplay machine;
  Display& d = machine.display();
};

// Gives each test one fresh screen. Tests that run a table mostly make a Screen per row instead,
// because pen, colour, scale, rotation and drawn pixels all carry over from one string to the
// next.
class MacroTest : public ::testing::Test {
 protected:
  // Puts the pen at (x, y) with colour current, as the game does before a string.
  void start(int x, int y, int colour) { d.plot(x, y, colour); }

  void expect_pen(int x, int y) {
    EXPECT_EQ(d.cursor().x, x);
    EXPECT_EQ(d.cursor().y, y);
  }

  test_support::HeadlessDisplay machine;
  Display& d = machine.display();
};

// --- The game's strings ------------------------------------------------------

struct WorkedExample {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*prepare)(Display&);  // leaves the pen and the drawing colour for the string
  const char* text;
  Point end;
  int end_colour;
  // Totals for the whole screen, including pixels that prepare drew.
  std::vector<ColourCount> counts;
  std::vector<Pixel> pixels;
};

// The deck band needs this line as its upper edge. The pen climbs 10 diagonally to (445, 302),
// runs right to (595, 302) and drops to (605, 312): the start pixel plus 10 + 150 + 10 steps make
// 171 pixels.
void deck_outline(Display& d) {
  d.plot(435, 312, 8);
  d.draw_macro("E10  R150 F10");
}

// A closed shape: the moves add up to zero in both directions, so the last pixel falls on the
// first and the count is the 310 steps alone.
void track_outline(Display& d) {
  d.plot(445, 318, 8);
  d.draw_macro("E7 R136 F7 D5 G10 L130 H10 U5");
}

// The table is built on the first call and kept, so the returned reference stays valid.
const std::vector<WorkedExample>& worked_examples() {
  static const std::vector<WorkedExample> rows = {
      {"deck outline",
       [](Display& d) { d.plot(435, 312, 8); },
       "E10  R150 F10",
       {605, 312},
       8,
       {{8, 171}},
       {{435, 312, 8},
        {440, 307, 8},
        {445, 302, 8},
        {520, 302, 8},
        {595, 302, 8},
        {600, 307, 8},
        {605, 312, 8},
        {520, 303, 0},
        {441, 307, 0}}},
      // Drawn after the outline, the band closes the area between the two and fills it.
      {"deck band",
       [](Display& d) {
         deck_outline(d);
         d.plot(435, 317, 8);
       },
       "U5 D5 E10  R150 F10 U5 B L1 P8,8",
       {604, 312},
       8,
       {{8, 1026}},
       {{520, 301, 0},
        {520, 302, 8},
        {520, 305, 8},
        {520, 307, 8},
        {520, 308, 0},
        {440, 310, 8},
        {440, 313, 0},
        {604, 312, 8},
        {606, 312, 0}}},
      {"track outline",
       [](Display& d) { d.plot(445, 318, 8); },
       "E7 R136 F7 D5 G10 L130 H10 U5",
       {445, 318},
       8,
       {{8, 310}},
       {{452, 311, 8},
        {588, 311, 8},
        {595, 318, 8},
        {595, 323, 8},
        {585, 333, 8},
        {455, 333, 8},
        {445, 323, 8},
        {520, 312, 0}}},
      {"track band",
       [](Display& d) {
         // The string draws a smaller ring inside the first and closes it at (448, 318). B L1 then
         // puts the seed at (447, 318), between the two rings, so the fill colours the band and
         // leaves the middle, such as (449, 318), empty.
         track_outline(d);
         d.plot(448, 318, 8);
       },
       "E5 R134 F5 D5 G7 L130 H7 U5 B L1 P8,8",
       {447, 318},
       8,
       {{8, 1081}},
       {{444, 318, 0},
        {446, 318, 8},
        {447, 318, 8},
        {449, 318, 0},
        {520, 312, 8},
        {520, 320, 0},
        {520, 332, 8},
        {520, 334, 0}}},
      // The cannons inside a closed frame of colour 6, with a colour-6 pixel in the
      // column of the last line to show that line is drawn in 14.
      {"cannon up",
       [](Display& d) {
         // The string's barrel is open at the bottom, so the fill runs out of it and is stopped by
         // this frame. The frame holds 9 x 21 = 189 pixels, of which the barrel takes 29, leaving
         // 160 for colour 14; colour 6 keeps 64 + 29 = 93.
         d.line(95, 80, 105, 102, 6, Shape::Outline);
         // The fill goes round this border-coloured pixel, so it can turn to 14 only through the
         // final D7.
         d.plot(101, 98, 6);
         // Comes last because it sets the pen and the colour that the string starts from.
         d.plot(99, 100, 14);
       },
       "C6 B H1 B U3 U12 R4 D12 B D3 B G1 B U7 P14,6 D7 ",
       {101, 100},
       14,
       {{14, 160}, {6, 93}},
       {{98, 84, 6},
        {98, 96, 6},
        {100, 84, 6},
        {102, 84, 6},
        {102, 96, 6},
        {98, 97, 14},
        {100, 90, 14},
        {97, 90, 14},
        {101, 93, 14},
        {101, 98, 14},
        {101, 100, 14}}},
      {"cannon down",
       [](Display& d) {
         // The same frame and barrel turned upside down, with the opening at the top, so the
         // counts match those of the other cannon.
         d.line(95, 86, 105, 108, 6, Shape::Outline);
         d.plot(101, 92, 6);
         d.plot(99, 90, 14);
       },
       "C6 B G1 B D3 D12 R4 U12 B U3 B H1 B D7 P14,6 U7 ",
       {101, 90},
       14,
       {{14, 160}, {6, 93}},
       {{98, 94, 6},
        {98, 106, 6},
        {100, 106, 6},
        {102, 106, 6},
        {102, 94, 6},
        {98, 93, 14},
        {100, 100, 14},
        {101, 97, 14},
        {101, 92, 14},
        {101, 90, 14}}},
      {"grass",
       [](Display& d) { d.plot(200, 100, 2); },
       "U3 R1 U3 d3 l1 d2 L1 U2 L1 U1 L1 U1 L1",
       {196, 95},
       2,
       {{2, 16}},
       {{200, 97, 2}, {201, 94, 2}, {199, 97, 2}, {198, 96, 2}, {196, 95, 2}, {201, 100, 0}}},
      {"grass in lower case",
       [](Display& d) { d.plot(200, 100, 2); },
       "u3 r1 u3 d3 l1 d2 l1 u2 l1 u1 l1 u1 l1",
       {196, 95},
       2,
       {{2, 16}},
       {{200, 97, 2}, {201, 94, 2}, {199, 97, 2}, {198, 96, 2}, {196, 95, 2}, {201, 100, 0}}},
      {"tree",
       [](Display& d) { d.plot(300, 200, 2); },
       "U3 R1 U3 d3 l1 d2 L2 U2 L2 R2 D2 R2 U10 C14 U3",
       {300, 186},
       14,
       {{2, 21}, {14, 4}},
       {{300, 190, 2},
        {300, 189, 14},
        {300, 186, 14},
        {301, 194, 2},
        {296, 197, 2},
        {298, 198, 2},
        {299, 198, 0}}},
      // The text colour set after the line plays no part.
      {"closing frame",
       [](Display& d) {
         // The line leaves the pen at (639, 1), where the string takes over. Its 639 pixels plus
         // 300 + 639 + 300 steps give 1878, all in the line's colour 4.
         d.line(1, 1, 639, 1, 4);
         d.set_colours(14, std::nullopt);
       },
       "D300 L639 U300",
       {0, 1},
       4,
       {{4, 1878}, {14, 0}},
       {{639, 150, 4},
        {639, 301, 4},
        {320, 301, 4},
        {0, 301, 4},
        {0, 150, 4},
        {0, 1, 4},
        {320, 2, 0},
        {639, 302, 0}}},
  };
  return rows;
}

TEST_F(MacroTest, GameStringsDrawTheirShapes) {
  for (const WorkedExample& row : worked_examples()) {
    SCOPED_TRACE(row.name);
    // A new screen for each row, since the counts cover everything drawn so far.
    Screen s;
    row.prepare(s.d);
    s.d.draw_macro(row.text);
    EXPECT_EQ(s.d.cursor().x, row.end.x);
    EXPECT_EQ(s.d.cursor().y, row.end.y);
    EXPECT_EQ(s.d.drawing_colour(), row.end_colour);
    for (const ColourCount& c : row.counts) {
      EXPECT_EQ(count_colour(s.d, c.colour), c.count) << "pixels of colour " << c.colour;
    }
    for (const Pixel& px : row.pixels) EXPECT_TRUE(pixel_is(s.d, px));
  }
}

TEST_F(MacroTest, NextTreeStartsInThePlottedColourAgain) {
  start(300, 200, 2);
  d.draw_macro("U3 R1 U3 d3 l1 d2 L2 U2 L2 R2 D2 R2 U10 C14 U3");
  // The first string ended in colour 14; without this plot the second trunk would be drawn in 14
  // too.
  start(400, 200, 2);
  d.draw_macro("U3 R1 U3 d3 l1 d2 L2 U2 L2 R2 D2 R2 U10 C14 U3");
  EXPECT_TRUE(pixel_is(d, {400, 195, 2}));
  EXPECT_TRUE(pixel_is(d, {400, 187, 14}));
}

TEST_F(MacroTest, EmptyStringChangesNothing) {
  start(100, 100, 3);
  d.draw_macro("");
  d.draw_macro("   ");
  expect_pen(100, 100);
  EXPECT_EQ(d.drawing_colour(), 3);
  // Only the pixel plotted by start is there, so neither string drew anything.
  EXPECT_EQ(count_colour(d, 3), 1);
}

// --- Numbers -----------------------------------------------------------------

struct PenCase {
  const char* text;
  Point end;
};

// Each case's text drawn on a fresh screen from the pen at (100, 100) in
// colour 3: the pen ends at the case's end (and its fractions, where the case
// has them), and the screen shows the case's pixels where it has any.
template <typename Cases>
void expect_drawn_from_pen(const Cases& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Screen s;
    s.d.plot(100, 100, 3);
    s.d.draw_macro(c.text);
    EXPECT_EQ(s.d.cursor().x, c.end.x);
    EXPECT_EQ(s.d.cursor().y, c.end.y);
    if constexpr (requires { c.sub_x; }) {
      EXPECT_EQ(s.d.cursor().sub_x, c.sub_x);
      EXPECT_EQ(s.d.cursor().sub_y, c.sub_y);
    }
    if constexpr (requires { c.pixels; }) {
      for (const Pixel& px : c.pixels) EXPECT_TRUE(pixel_is(s.d, px));
    }
  }
}

TEST_F(MacroTest, NumbersGiveTheseMoves) {
  const PenCase cases[] = {
      {"U", {100, 99}},              // text ends after the letter
      {"UR", {101, 99}},             // a letter follows
      {"U;", {100, 100}},            // ";" right after the letter: length 0
      {"U1 0", {100, 90}},           // blanks between digits
      {"U5;R5", {105, 95}},          // ";" ends a number
      {"U-5", {100, 105}},           // a negative length moves the other way
      {"U--5", {100, 95}},           // two minus signs cancel
      {"U+-+5", {100, 105}},         //
      {"U0000 5", {100, 95}},        // five digits with nothing after them
      {"U12345   ", {100, -12245}},  // five digits with only blanks after them
      {"D65535", {100, 99}},         // 16-bit: 65535 is -1
      {"D65536", {100, 100}},        // wraps to 0
      {"D40000", {100, -25436}},
      {"R9999 R9999 R9999 R9999", {-25440, 100}},  // pen coordinates wrap too
  };
  expect_drawn_from_pen(cases);
}

TEST_F(MacroTest, LengthZeroPlotsThePixelUnderThePen) {
  start(100, 100, 3);
  // The colour change shows that R0 really draws: the pixel under the pen turns from 3 to 5
  // although the pen stays put.
  d.draw_macro("C5 R0");
  EXPECT_EQ(count_colour(d, 5), 1);
  EXPECT_TRUE(pixel_is(d, {100, 100, 5}));
  expect_pen(100, 100);
}

// --- "M" -----------------------------------------------------------------------

TEST_F(MacroTest, MoveIsRelativeOnlyWhenXHasASign) {
  const PenCase cases[] = {
      {"M+10,-5", {110, 95}},  {"M10,-5", {10, -5}},  {"M-10,5", {90, 105}},
      {"M--10,5", {110, 105}}, {"M 10 , 5", {10, 5}}, {"M+10,+5;R1", {111, 105}},
  };
  expect_drawn_from_pen(cases);
}

TEST_F(MacroTest, MoveDrawsToTheNewPoint) {
  start(100, 100, 3);
  d.draw_macro("M110,100");
  for (int x = 100; x <= 110; ++x) EXPECT_TRUE(pixel_is(d, {x, 100, 3}));
  // Both end points are drawn, so a move of 10 covers 11 pixels.
  EXPECT_EQ(count_colour(d, 3), 11);
}

// --- Prefixes ------------------------------------------------------------------

struct PrefixCase {
  const char* text;
  Point end;
  std::vector<Pixel> pixels;
};

TEST_F(MacroTest, PrefixesHoldUntilTheNextMove) {
  const PrefixCase cases[] = {
      {"B R10", {110, 100}, {{105, 100, 0}, {110, 100, 0}}},
      {"B C5 R10 R2", {112, 100}, {{105, 100, 0}, {110, 100, 5}, {112, 100, 5}}},
      {"B S4 A0 TA0 R10", {110, 100}, {{105, 100, 0}}},
      // The seed is a border pixel, so the fill changes nothing.
      {"B P3,3 R5", {105, 100}, {{100, 100, 3}, {103, 100, 0}}},
      {"N R10 R5", {105, 100}, {{110, 100, 3}, {105, 100, 3}}},
      {"N C5 U4 U2", {100, 98}, {{100, 96, 5}, {100, 98, 5}, {100, 97, 5}}},
      {"BN R10", {100, 100}, {{105, 100, 0}}},
      {"NB R10 R1", {101, 100}, {{101, 100, 3}, {105, 100, 0}}},
  };
  expect_drawn_from_pen(cases);
}

TEST_F(MacroTest, PrefixNeverReachesIntoTheNextString) {
  start(100, 100, 3);
  // The B has no move left to act on and is dropped at the end of the string; had it survived, the
  // next R4 would leave (103, 100) empty.
  d.draw_macro("R1 B");
  d.draw_macro("R4");
  EXPECT_TRUE(pixel_is(d, {103, 100, 3}));
  d.draw_macro("N");
  d.draw_macro("R5");
  // The moves add up: 1 + 4 + 5 = 10. A surviving N would have brought the pen back to 105.
  expect_pen(110, 100);
}

// --- Colours -------------------------------------------------------------------

TEST_F(MacroTest, ColourCommandsTakeTheLowEightBits) {
  struct Case {
    const char* text;
    int colour;
  };
  // The number is cut to its low 8 bits first, and a result above 15 then counts as 15. So 256
  // becomes 0, 261 becomes 5, and -1 becomes 255 and then 15.
  const Case cases[] = {{"C7", 7},   {"C15", 15}, {"C16", 15}, {"C255", 15},
                        {"C256", 0}, {"C-1", 15}, {"C261", 5}, {"C5;C9", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The rows share one screen, so the colour is set back to 3 before each string; otherwise a
    // command that did nothing could pass on the colour of the row before.
    start(700, 100, 3);
    d.draw_macro(c.text);
    EXPECT_EQ(d.drawing_colour(), c.colour);
  }
}

TEST_F(MacroTest, FillOffTheScreenOnlySelectsItsColour) {
  // Column 640 is the first one past the right edge.
  start(640, 100, 5);
  d.draw_macro("P9,9");
  EXPECT_EQ(d.drawing_colour(), 9);
  // Colour 0 on every pixel means that neither the plot nor the fill touched the screen.
  EXPECT_EQ(count_colour(d, 0), long{display::kWidth} * display::kHeight);
  expect_pen(640, 100);
  d.draw_macro("P300,1 L1");  // 300 has the low 8 bits 44: colour 15
  EXPECT_TRUE(pixel_is(d, {639, 100, 15}));
}

TEST_F(MacroTest, FillKeepsThePenAndItsColourDrawsNext) {
  d.line(10, 10, 20, 20, 6, Shape::Outline);
  start(15, 15, 3);
  d.draw_macro("P14,6 R2");
  expect_pen(17, 15);
  EXPECT_TRUE(pixel_is(d, {11, 11, 14}));
  EXPECT_TRUE(pixel_is(d, {19, 19, 14}));
  EXPECT_TRUE(pixel_is(d, {9, 9, 0}));
  // The frame encloses 9 x 9 = 81 pixels. R2 draws inside them in the fill's colour, so it adds
  // none, and the start pixel of colour 3 is filled over.
  EXPECT_EQ(count_colour(d, 14), 81);
  EXPECT_EQ(count_colour(d, 3), 0);
}

TEST_F(MacroTest, PenOffTheScreenDrawsOnlyWhatFallsOnIt) {
  start(640, 100, 5);
  // The pen's first pixel, at column 640, is cut off, so L10 leaves 10 pixels and D5 adds 5.
  d.draw_macro("L10 D5");
  expect_pen(630, 105);
  EXPECT_EQ(count_colour(d, 5), 15);  // 630..639 on row 100, then 101..105
  EXPECT_TRUE(pixel_is(d, {639, 100, 5}));
  EXPECT_TRUE(pixel_is(d, {630, 105, 5}));
  // The sign on 705 makes the whole move relative, so its 0 keeps the pen on row 200. Only the 640
  // columns of the screen receive pixels.
  d.draw_macro("BM-635,+95 M+705,0");  // from (-5, 200) to (700, 200)
  EXPECT_TRUE(pixel_is(d, {0, 200, 5}));
  EXPECT_TRUE(pixel_is(d, {639, 200, 5}));
  EXPECT_EQ(count_colour(d, 5), 15 + 640);
}

// --- Scaling -------------------------------------------------------------------

TEST_F(MacroTest, ScaleMultipliesLengthsByAQuarterTruncatingTowardsZero) {
  const PenCase cases[] = {
      {"S2 R3", {101, 100}},       {"S2 R-3", {99, 100}}, {"S1 R3", {100, 100}},
      {"S4 R3", {103, 100}},       {"S8 L5", {90, 100}},  {"S3 L5", {97, 100}},
      {"S255 R1", {163, 100}},     {"S2 E3", {101, 99}},  {"S2 M+3,-3", {101, 99}},
      {"S2 M3,3", {3, 3}},          // absolute moves are not scaled
      {"S255 R200", {-3534, 100}},  // 51000 wraps to -14536 before the division
  };
  expect_drawn_from_pen(cases);
}

TEST_F(MacroTest, ScaleHoldsFromStringToString) {
  start(100, 100, 3);
  d.draw_macro("S8");
  d.draw_macro("R3");
  // 3 x 8 / 4 = 6, with the scale set by the earlier string.
  expect_pen(106, 100);
  EXPECT_EQ(d.macro_state().scale, 8);
}

// --- Rotation ------------------------------------------------------------------

struct TurnCase {
  const char* text;
  Point end;
  // What is left over after the whole pixel, in 256ths; 128 is the middle of a pixel.
  int sub_x;
  int sub_y;
};

TEST_F(MacroTest, RotationTurnsMovesAnticlockwiseInSubPixels) {
  // From (100, 100) with both remainders at 128.
  const TurnCase cases[] = {
      {"A1 R10", {100, 93}, 128, 50},  // 10 x 187/256 up
      {"TA90 R10", {100, 93}, 128, 50},
      {"A1 U10", {86, 100}, 207, 128},  // 10 x 256/187 left
      {"TA90 U10", {86, 100}, 207, 128},
      {"A1 R10 R10", {100, 85}, 128, 228},  // the remainders carry on
      {"A2 R10", {90, 100}, 128, 128},
      {"A3 R10", {100, 107}, 128, 206},
      {"TA270 R10", {100, 107}, 128, 206},
      {"TA-90 R10", {100, 107}, 128, 206},
      {"TA45 R10", {107, 95}, 146, 86},
      {"A0 R10", {110, 100}, 128, 128},
      {"TA2 R8192", {8287, -109}, 130, 169},  // X is exactly 2095874.5: halves go to even
  };
  expect_drawn_from_pen(cases);
}

TEST_F(MacroTest, NegativeAngleIsTheSameAsItsTurnPlus360) {
  // The angle is kept by the display, so comparing two angles side by side takes two screens.
  Screen other;
  d.draw_macro("TA-90");
  other.d.draw_macro("TA270");
  EXPECT_EQ(d.macro_state().cosine, other.d.macro_state().cosine);
  EXPECT_EQ(d.macro_state().y_per_dx, other.d.macro_state().y_per_dx);
  EXPECT_EQ(d.macro_state().x_per_dy, other.d.macro_state().x_per_dy);
  EXPECT_TRUE(d.macro_state().rotated);
}

TEST_F(MacroTest, RotatedMoveDrawsToItsPixel) {
  start(100, 100, 3);
  d.draw_macro("A1 R10");
  for (int y = 93; y <= 100; ++y) EXPECT_TRUE(pixel_is(d, {100, y, 3}));
  // From row 100 up to row 93, both ends included, makes 8 pixels.
  EXPECT_EQ(count_colour(d, 3), 8);
}

TEST_F(MacroTest, SubPixelRemaindersAfterMoves) {
  start(100, 100, 3);
  // The turned move ends at (100, 93) with remainder 50. The relative move then adds whole pixels
  // only, giving (105, 96).
  d.draw_macro("A1 R10 A0 M+5,3");  // angle 0 moves like no rotation: remainders kept
  expect_pen(105, 96);
  EXPECT_EQ(d.cursor().sub_x, 128);
  EXPECT_EQ(d.cursor().sub_y, 50);
  // The turned move goes from row 96, remainder 50, to row 88, remainder 228. N then draws to (50,
  // 60) and restores that exact position, remainder included.
  d.draw_macro("A1 R10 N M50,60");  // the return prefix keeps them too
  expect_pen(105, 88);
  EXPECT_EQ(d.cursor().sub_y, 228);
  EXPECT_TRUE(pixel_is(d, {50, 60, 3}));
  // Rotation is still on, yet the pen lands on exactly the point named: absolute moves are not
  // turned.
  d.draw_macro("M50,60");  // an absolute move puts them back at half a pixel
  expect_pen(50, 60);
  EXPECT_EQ(d.cursor().sub_x, 128);
  EXPECT_EQ(d.cursor().sub_y, 128);
}

// --- Faults --------------------------------------------------------------------

struct FaultCase {
  const char* text;
  Point pen;   // where the pen stands when the string stops
  int colour;  // the drawing colour then
  std::vector<Pixel> pixels;
};

TEST_F(MacroTest, FaultsStopTheStringKeepingWhatWasDone) {
  // All from (100, 100) in colour 3.
  const FaultCase cases[] = {
      {"R5 Z", {105, 100}, 3, {{105, 100, 3}}},
      {"R5,U5", {105, 100}, 3, {{105, 99, 0}}},   // a comma after a move
      {"R5\tU5", {105, 100}, 3, {{105, 99, 0}}},  // a tab is no blank
      {"R5;1", {105, 100}, 3, {}},
      {";", {100, 100}, 3, {}},
      {"C", {100, 100}, 3, {}},
      {"C U5", {100, 100}, 3, {{100, 99, 0}}},
      {"S", {100, 100}, 3, {}},
      {"SR5", {100, 100}, 3, {{101, 100, 0}}},
      {"A", {100, 100}, 3, {}},
      {"S0", {100, 100}, 3, {}},
      {"S256", {100, 100}, 3, {}},
      {"S-1", {100, 100}, 3, {}},
      {"A4", {100, 100}, 3, {}},
      {"A-1", {100, 100}, 3, {}},
      {"TA361", {100, 100}, 3, {}},
      {"TA-361", {100, 100}, 3, {}},
      {"TA", {100, 100}, 3, {}},
      {"T", {100, 100}, 3, {}},
      {"TB5", {100, 100}, 3, {}},
      {"M", {100, 100}, 3, {}},
      {"M10", {100, 100}, 3, {}},
      {"M10,", {100, 100}, 3, {}},
      {"M10;5", {100, 100}, 3, {}},
      {"M10;;5", {100, 100}, 3, {}},
      {"M+", {100, 100}, 3, {}},
      {"U+", {100, 100}, 3, {}},
      {"R2 U-", {102, 100}, 3, {{102, 100, 3}}},
      {"P", {100, 100}, 3, {}},
      {"C5 R3 P7", {103, 100}, 5, {{101, 100, 5}, {103, 100, 5}}},
      {"P7U", {100, 100}, 3, {}},
      {"P7;5", {100, 100}, 3, {}},
      {"P7,", {100, 100}, 3, {}},
      {"U12345X", {100, 100}, 3, {}},
      {"U12345 ;", {100, 100}, 3, {}},
      {"U123456", {100, 100}, 3, {}},
      {"U0000 5R", {100, 100}, 3, {}},
      {"U1\xD1", {100, 99}, 3, {}},  // codes above 127 are no characters of the format
      {"\xF5"
       "5",
       {100, 100},
       3,
       {}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh screen makes sure that the state found after the fault comes from this row's string
    // alone.
    Screen s;
    s.d.plot(100, 100, 3);
    EXPECT_EQ(error_of([&] { s.d.draw_macro(c.text); }), display::kIllegalFunctionCall);
    EXPECT_EQ(s.d.cursor().x, c.pen.x);
    EXPECT_EQ(s.d.cursor().y, c.pen.y);
    EXPECT_EQ(s.d.drawing_colour(), c.colour);
    for (const Pixel& px : c.pixels) EXPECT_TRUE(pixel_is(s.d, px));
  }
}

TEST_F(MacroTest, FaultKeepsScaleRotationAndColourSetBeforeIt) {
  start(100, 100, 3);
  // R2 comes before S8 and A1, so it moves by plain 2 to (102, 100); R5 after the faulty X is
  // never reached.
  EXPECT_EQ(error_of([&] { d.draw_macro("C9 R2 S8 A1 X R5"); }), display::kIllegalFunctionCall);
  expect_pen(102, 100);
  EXPECT_EQ(d.drawing_colour(), 9);
  EXPECT_EQ(d.macro_state().scale, 8);
  EXPECT_TRUE(d.macro_state().rotated);
  EXPECT_TRUE(pixel_is(d, {102, 100, 9}));
}

TEST_F(MacroTest, FiveDigitNumberIsAcceptedOnlyAtTheEnd) {
  start(100, 100, 3);
  // The digits join across the blank to 00300, so the pen moves down by 300.
  d.draw_macro("D0030 0   ");
  expect_pen(100, 400);
  EXPECT_EQ(error_of([&] { d.draw_macro("D0030 0 R1"); }), display::kIllegalFunctionCall);
  // The refused number moved nothing, and R1 was not reached.
  expect_pen(100, 400);
  d.draw_macro("D0030;R1");  // four digits are always accepted
  // 400 + 30 = 430, and R1 is carried out this time.
  expect_pen(101, 430);
}

TEST(MacroWithoutGraphics, IsRefusedBeforeReading) {
  backends::headless::HeadlessPlatform p;
  Display d(p);
  EXPECT_EQ(error_of([&] { d.draw_macro(""); }), display::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { d.draw_macro("R5"); }), display::kIllegalFunctionCall);
}

}  // namespace

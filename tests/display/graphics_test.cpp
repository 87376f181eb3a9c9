// The graphics screen: mode switch, colours, clear, points, lines, boxes,
// capture and exclusive-or put.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "display/palette.h"
#include "tests/display/screen_check.h"
#include "tests/support/headless_display.h"

namespace {

using display::Display;
using display::Image;
using display::Shape;
using test_support::Screen;
using test_support::ScreenIs;

class GraphicsTest : public ::testing::Test {
 protected:
  test_support::HeadlessDisplay machine;
  Display& d = machine.display();
  backends::headless::HeadlessPlatform& platform = machine.platform();
};

struct Point {
  int x;
  int y;
};

// Both ends are included, so row(1, 3, 10) gives eight points. With x2 below x1 the list is empty.
std::vector<Point> row(int y, int x1, int x2) {
  std::vector<Point> points;
  for (int x = x1; x <= x2; ++x) points.push_back({x, y});
  return points;
}

std::vector<Point> column(int x, int y1, int y2) {
  std::vector<Point> points;
  for (int y = y1; y <= y2; ++y) points.push_back({x, y});
  return points;
}

// Points (i, i) with both ends included; diagonal(0, 349) is the part of a 45 degree line through
// the origin that fits the 350 rows.
std::vector<Point> diagonal(int from, int to) {
  std::vector<Point> points;
  for (int i = from; i <= to; ++i) points.push_back({i, i});
  return points;
}

// The first list is taken by value, so it can be extended and returned without touching the
// caller's. A point present in both lists does no harm, as the tests set the same pixel to the
// same colour twice.
std::vector<Point> join(std::vector<Point> a, const std::vector<Point>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- Lines -------------------------------------------------------------------

struct LineCase {
  std::string name;
  int x1, y1, x2, y2;
  // The pixels that must be colour 9; all others must stay black. An empty list means that the
  // line misses the screen.
  std::vector<Point> want;
};

// GoogleTest finds this overload through the namespace of the type and shows the case name in its
// messages instead of the raw bytes. It has to stay in the same namespace as LineCase.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

// A fresh fixture is built for each case, so no line is drawn over the remains of another.
class LineTest : public GraphicsTest, public ::testing::WithParamInterface<LineCase> {};

// The whole screen is compared, so a stray pixel fails the test just as a missing one does.
TEST_P(LineTest, DrawsExactlyThesePixels) {
  const LineCase& c = GetParam();
  d.line(c.x1, c.y1, c.x2, c.y2, 9);
  Screen want;
  for (const Point& p : c.want) want.set(p.x, p.y, 9);
  EXPECT_TRUE(ScreenIs(d, want));
}

// With dx the longer side, the expected step after k pixels is floor((4 * dy * k + 3 * dx) / (4 *
// dx)). For (0, 0) to (10, 1) that is floor((4k + 30) / 40): 38 / 40 gives 0 at k = 2 and 42 / 40
// gives 1 at k = 3. Counted from the other end, the step would fall at x = 7, so EndsInEitherOrder
// also fixes which end the count starts from. A sloped line is cut at the edge first and then
// counted from the cut: SlopedFromLeft uses dx = 8, dy = 4 from (0, 1), not the original ends.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        // The minor coordinate moves on a quarter pixel early.
        LineCase{"QuarterPixelStep", 0, 0, 10, 1, join({{0, 0}, {1, 0}, {2, 0}}, row(1, 3, 10))},
        LineCase{"EndsInEitherOrder", 10, 1, 0, 0, join({{0, 0}, {1, 0}, {2, 0}}, row(1, 3, 10))},
        LineCase{"Steep", 0, 0, 1, 10, join(column(0, 0, 2), column(1, 3, 10))},
        // j = floor((8k + 9) / 12): 0, 1, 2, 2.
        LineCase{"Shallow", 0, 0, 3, 2, {{0, 0}, {1, 1}, {2, 2}, {3, 2}}},
        // j = floor((8k + 12) / 16): 0, 1, 1, 2, 2, going up.
        LineCase{"Rising", 0, 5, 4, 3, {{0, 5}, {1, 4}, {2, 4}, {3, 3}, {4, 3}}},
        LineCase{"Diagonal", 5, 5, 9, 1, {{5, 5}, {6, 4}, {7, 3}, {8, 2}, {9, 1}}},
        LineCase{"SinglePoint", 7, 7, 7, 7, {{7, 7}}},
        LineCase{"RowPastRightEdge", 1, 300, 640, 300, row(300, 1, 639)},
        LineCase{"ColumnFromAboveTop", 5, -10, 5, 3, column(5, 0, 3)},
        LineCase{"ColumnPastBottom", 7, 340, 7, 400, column(7, 340, 349)},
        LineCase{"WhollyLeft", -5, -5, -1, 100, {}}, LineCase{"WhollyRight", 700, 0, 800, 10, {}},
        LineCase{"PassesOutsideCorner", -10, 5, 5, -10, {}},
        // Enters at x = 0 where the exact line has y = 1; drawn from (0, 1) to (8, 5).
        LineCase{"SlopedFromLeft",
                 -2,
                 0,
                 8,
                 5,
                 {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {7, 5}, {8, 5}}},
        LineCase{"WholeCoordinateRangeRow", -32768, 175, 32767, 175, row(175, 0, 639)},
        LineCase{"WholeCoordinateRangeDiagonal", -32768, -32768, 32767, 32767, diagonal(0, 349)}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// --- Boxes -------------------------------------------------------------------

struct BoxCase {
  std::string name;
  int x1, y1, x2, y2;
  Shape shape;
  // Paints the expected pixels on a blank screen. A function is used here instead of a point list
  // because a full box has 640 * 350 = 224000 pixels.
  std::function<void(Screen&)> want;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.name;
}

class BoxTest : public GraphicsTest, public ::testing::WithParamInterface<BoxCase> {};

// Boxes go through the same call as lines, with the shape as the last argument; the corners may be
// given in either order and may lie off the screen.
TEST_P(BoxTest, DrawsExactlyThesePixels) {
  const BoxCase& c = GetParam();
  d.line(c.x1, c.y1, c.x2, c.y2, 3, c.shape);
  Screen want;
  c.want(want);
  EXPECT_TRUE(ScreenIs(d, want));
}

// Both corners belong to the box, and a filled box is cut to the screen: the corner (640, 350) is
// one past the last pixel, so the fill ends at (639, 349). FilledRightOfScreen starts at x = 640,
// the first column outside, and must draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxTest,
    ::testing::Values(
        BoxCase{"FilledCoversScreen", 0, 0, 640, 350, Shape::FilledBox,
                [](Screen& s) { s.fill_rect(0, 0, 639, 349, 3); }},
        BoxCase{"FilledCornersReversed", 10, 20, 5, 15, Shape::FilledBox,
                [](Screen& s) { s.fill_rect(5, 15, 10, 20, 3); }},
        BoxCase{"FilledPartlyOff", 630, 340, 700, 400, Shape::FilledBox,
                [](Screen& s) { s.fill_rect(630, 340, 639, 349, 3); }},
        BoxCase{"FilledWhollyOff", -10, -10, -1, -1, Shape::FilledBox, [](Screen&) {}},
        BoxCase{"FilledRightOfScreen", 640, 0, 700, 349, Shape::FilledBox, [](Screen&) {}},
        BoxCase{"FilledSinglePixel", 639, 349, 639, 349, Shape::FilledBox,
                [](Screen& s) { s.set(639, 349, 3); }},
        BoxCase{"Outline", 2, 3, 6, 5, Shape::Outline,
                [](Screen& s) {
                  // Two rows and two columns make the frame and share the corner pixels. The
                  // inside, (3, 4) to (5, 4), stays black.
                  s.fill_rect(2, 3, 6, 3, 3);
                  s.fill_rect(2, 5, 6, 5, 3);
                  s.fill_rect(2, 3, 2, 5, 3);
                  s.fill_rect(6, 3, 6, 5, 3);
                }},
        BoxCase{"OutlineLeftSideOff", -5, 2, 3, 4, Shape::Outline,
                [](Screen& s) {
                  // The left side lies at x = -5 and is dropped, not moved to the edge, so (0, 3)
                  // stays black while the top and bottom rows begin at x = 0.
                  s.fill_rect(0, 2, 3, 2, 3);
                  s.fill_rect(0, 4, 3, 4, 3);
                  s.fill_rect(3, 2, 3, 4, 3);
                }}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

// Boxes drawn over a striped screen leave every pixel outside them alone.
TEST_F(GraphicsTest, FilledBoxKeepsEverythingAroundIt) {
  const struct {
    int x1, y1, x2, y2;
  } boxes[] = {
      {1, 1, 640, 290},      // the battlefield: row 0 and column 0 stay
      {40, 10, 619, 20},     // 60 columns between the rows
      {0, 5, 638, 340},      // only the last column between the rows
      {100, 100, 101, 300},  // narrow
      {0, 349, 639, 349},    // one row
  };
  for (const auto& b : boxes) {
    // Full-height lines repaint all 640 columns, which also wipes out the box of the previous
    // round. Neighbouring columns differ in colour, so a pixel copied from the column beside it
    // would show.
    for (int x = 0; x < display::kWidth; ++x) d.line(x, 0, x, 349, x % 16);
    d.line(b.x1, b.y1, b.x2, b.y2, 3, Shape::FilledBox);
    Screen want;
    for (int y = 0; y < display::kHeight; ++y) {
      for (int x = 0; x < display::kWidth; ++x) {
        // This plain comparison needs x1 <= x2 and y1 <= y2, which the boxes above keep. A corner
        // at x = 640 needs no clipping here, as the loop stops at 639.
        const bool inside = x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
        want.set(x, y, static_cast<std::uint8_t>(inside ? 3 : x % 16));
      }
    }
    EXPECT_TRUE(ScreenIs(d, want))
        << "box " << b.x1 << "," << b.y1 << " to " << b.x2 << "," << b.y2;
  }
}

// --- What each operation leaves in the cursor and the drawing colour ----------

struct StateCase {
  std::string name;
  // The image is passed to each operation because a put needs one captured beforehand; the other
  // operations ignore it.
  std::function<void(Display&, const Image&)> op;
  int cursor_x;
  int cursor_y;
  int drawing_colour;
};

void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.name;
}

class LeavesBehindTest : public GraphicsTest, public ::testing::WithParamInterface<StateCase> {
 protected:
  // The plot comes last because it sets both the cursor and the drawing colour that the cases
  // start from. The capture comes before it, so the image is four black pixels and putting it
  // changes nothing on the screen. Foreground 11 and drawing colour 6 differ on purpose: a case
  // can then tell an operation that falls back on the foreground from one that leaves the drawing
  // colour alone.
  void SetUp() override {
    image = d.capture(0, 0, 1, 1);
    d.set_colours(11, std::nullopt);
    d.plot(1, 1, 6);  // cursor (1, 1), drawing colour 6, pixel (1, 1) colour 6
  }
  Image image;
};

TEST_P(LeavesBehindTest, CursorAndDrawingColour) {
  const StateCase& c = GetParam();
  c.op(d, image);
  EXPECT_EQ(d.cursor().x, c.cursor_x);
  EXPECT_EQ(d.cursor().y, c.cursor_y);
  // The sub-pixel parts and the foreground are the same after all the listed operations, so they
  // are checked here and have no field in StateCase.
  EXPECT_EQ(d.cursor().sub_x, 128);
  EXPECT_EQ(d.cursor().sub_y, 128);
  EXPECT_EQ(d.drawing_colour(), c.drawing_colour);
  EXPECT_EQ(d.foreground(), 11);
}

// Being off the screen does not stop an operation from moving the cursor. The drawing colour is
// less uniform: an ellipse or box off the screen still takes its colour, but a fill that starts
// off the screen leaves 6. A fill that starts on its own border colour, as at (1, 1), does take
// the new colour. A plot without a colour uses the foreground, 11. Colour 200 ends as 15, so it is
// capped and not reduced modulo 16, which would give 8. A capture leaves the cursor at its second
// corner, a put at the image's top left.
INSTANTIATE_TEST_SUITE_P(
    Operations, LeavesBehindTest,
    ::testing::Values(
        StateCase{"Plot", [](Display& d, const Image&) { d.plot(5, 6, 3); }, 5, 6, 3},
        StateCase{"PlotOffScreen", [](Display& d, const Image&) { d.plot(640, 6, 3); }, 640, 6, 3},
        StateCase{"PlotWithoutColour", [](Display& d, const Image&) { d.plot(5, 6); }, 5, 6, 11},
        StateCase{"PlotColourAbove15", [](Display& d, const Image&) { d.plot(5, 6, 200); }, 5, 6,
                  15},
        StateCase{"LineEndsOffScreen", [](Display& d, const Image&) { d.line(1, 2, -30, 400, 4); },
                  -30, 400, 4},
        StateCase{"Outline",
                  [](Display& d, const Image&) { d.line(1, 2, 30, 40, 5, Shape::Outline); }, 30, 40,
                  5},
        StateCase{"FilledBoxOffScreen",
                  [](Display& d, const Image&) { d.line(-50, -50, -20, -30, 7, Shape::FilledBox); },
                  -20, -30, 7},
        StateCase{"Ellipse", [](Display& d, const Image&) { d.ellipse(50, 60, 5.0F, 2); }, 50, 60,
                  2},
        StateCase{"EllipseOffScreen",
                  [](Display& d, const Image&) { d.ellipse(-100, -100, 5.0F, 12); }, -100, -100,
                  12},
        StateCase{"Fill", [](Display& d, const Image&) { d.flood_fill(10, 10, 5); }, 10, 10, 5},
        StateCase{"FillOffScreen", [](Display& d, const Image&) { d.flood_fill(-1, 10, 5); }, -1,
                  10, 6},
        StateCase{"FillFromBorderPixel", [](Display& d, const Image&) { d.flood_fill(1, 1, 5, 6); },
                  1, 1, 5},
        StateCase{"Capture", [](Display& d, const Image&) { d.capture(1, 2, 3, 4); }, 3, 4, 6},
        StateCase{"Put", [](Display& d, const Image& image) { d.xor_put(7, 8, image); }, 7, 8, 6},
        StateCase{"Clear", [](Display& d, const Image&) { d.clear(); }, 320, 175, 11},
        StateCase{"SetColours", [](Display& d, const Image&) { d.set_colours(11, 1); }, 1, 1, 6}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// 640 and 350 are the first coordinates past the right and bottom edges. Such points are accepted
// and draw nothing; they raise no error.
TEST_F(GraphicsTest, PlotOffScreenDrawsNothing) {
  d.plot(640, 10, 4);
  d.plot(10, 350, 4);
  d.plot(-1, -1, 4);
  EXPECT_TRUE(ScreenIs(d, Screen{}));
}

// --- Mode switch, colours, clear ---------------------------------------------

TEST(SwitchToGraphics, StartsFromTheInitialState) {
  backends::headless::HeadlessPlatform platform;
  Display d(platform);
  EXPECT_FALSE(d.graphics_active());
  d.switch_to_graphics();
  // Leave the screen dirty, hand the display back, then switch again.
  d.set_colours(3, 7);
  d.line(0, 0, 639, 349, 4, Shape::FilledBox);
  d.draw_macro("S8 A1");
  d.locate(10, 20);
  EXPECT_THROW(d.end_program(), display::ProgramEnd);
  d.switch_to_graphics();

  EXPECT_TRUE(d.graphics_active());
  EXPECT_TRUE(ScreenIs(d, Screen{}));
  EXPECT_EQ(d.palette(), display::kStartPalette);
  EXPECT_EQ(d.foreground(), 15);
  EXPECT_EQ(d.drawing_colour(), 15);
  EXPECT_EQ(d.cursor().x, 320);
  EXPECT_EQ(d.cursor().y, 175);
  EXPECT_EQ(d.cursor().sub_x, 128);
  EXPECT_EQ(d.cursor().sub_y, 128);
  EXPECT_EQ(d.macro_state().scale, 0);
  EXPECT_FALSE(d.macro_state().rotated);
  EXPECT_EQ(d.text_cursor().row, 1);
  EXPECT_EQ(d.text_cursor().column, 1);
}

// A second switch must not act like a clear: colours, pixels and cursor are first moved off their
// initial values so that a reset would be noticed.
TEST_F(GraphicsTest, SwitchWhileActiveChangesNothing) {
  d.set_colours(3, 7);
  d.plot(5, 5, 4);
  const Screen before(d);
  d.switch_to_graphics();
  EXPECT_TRUE(ScreenIs(d, before));
  EXPECT_EQ(d.palette()[0], 7);
  EXPECT_EQ(d.foreground(), 3);
  EXPECT_EQ(d.drawing_colour(), 4);
  EXPECT_EQ(d.cursor().x, 5);
  EXPECT_EQ(d.cursor().y, 5);
}

// The line sets the drawing colour to 4 first; a new foreground does not replace it until an
// operation falls back on the foreground.
TEST_F(GraphicsTest, ForegroundAloneKeepsPaletteAndDrawingColour) {
  d.line(0, 0, 10, 0, 4);
  d.set_colours(14, std::nullopt);
  EXPECT_EQ(d.foreground(), 14);
  EXPECT_EQ(d.drawing_colour(), 4);
  EXPECT_EQ(d.palette(), display::kStartPalette);
}

// Pixels hold colour numbers, not palette values, so changing entry 0 recolours the background
// without altering a stored pixel.
TEST_F(GraphicsTest, BackgroundBecomesPaletteEntryZeroOnly) {
  d.plot(3, 3, 5);
  const Screen before(d);
  d.set_colours(std::nullopt, 7);
  display::Palette want = display::kStartPalette;
  want[0] = 7;
  EXPECT_EQ(d.palette(), want);
  EXPECT_EQ(d.foreground(), 15);
  EXPECT_TRUE(ScreenIs(d, before));
  // A later clear keeps the background; background 0 brings black back.
  d.clear();
  EXPECT_EQ(d.palette()[0], 7);
  d.set_colours(std::nullopt, 0);
  EXPECT_EQ(d.palette(), display::kStartPalette);
}

TEST(SetColours, WorksBeforeTheGraphicsScreen) {
  backends::headless::HeadlessPlatform platform;
  Display d(platform);
  d.set_colours(5, 3);
  EXPECT_EQ(d.foreground(), 5);
  EXPECT_EQ(d.palette()[0], 3);
}

// Foreground 1 differs from both the starting 15 and the 4 used by the box, so the check on the
// drawing colour proves that a clear takes the current foreground.
TEST_F(GraphicsTest, ClearResetsScreenCursorAndTextButNotPalette) {
  d.set_colours(1, 7);
  d.line(0, 0, 639, 349, 4, Shape::FilledBox);
  d.draw_macro("S8");
  d.locate(10, 20);
  d.clear();
  EXPECT_TRUE(ScreenIs(d, Screen{}));
  EXPECT_EQ(d.palette()[0], 7);
  EXPECT_EQ(d.drawing_colour(), 1);
  EXPECT_EQ(d.cursor().x, 320);
  EXPECT_EQ(d.cursor().y, 175);
  EXPECT_EQ(d.macro_state().scale, 0);
  EXPECT_EQ(d.text_cursor().row, 1);
  EXPECT_EQ(d.text_cursor().column, 1);
}

// --- Capture and put -----------------------------------------------------------

TEST_F(GraphicsTest, CaptureTakesTheRectangleInAnyCornerOrder) {
  const int colours[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) d.plot(10 + i, 10 + j, colours[j][i]);
  }
  const Screen before(d);
  // The bottom right corner is given first; the image must still start at the top left.
  const Image image = d.capture(12, 11, 10, 10);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  // Pixels are stored row by row, one byte each: (11, 11) is column 1 of row 1, index 1 * 3 + 1 =
  // 4, colour 5.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(ScreenIs(d, before));
}

// Both corners count: 120 - 80 + 1 = 41 and 108 - 80 + 1 = 29.
TEST_F(GraphicsTest, CaptureOfTankRectangleIs41By29) {
  const Image image = d.capture(80, 80, 120, 108);
  EXPECT_EQ(image.width, 41);
  EXPECT_EQ(image.height, 29);
  EXPECT_EQ(image.pixels.size(), 41U * 29U);
}

TEST_F(GraphicsTest, PutXorsEachPixel) {
  d.plot(300, 300, 3);
  d.plot(301, 300, 12);
  const Image image = d.capture(300, 300, 301, 300);
  d.plot(200, 200, 5);
  d.xor_put(200, 200, image);
  EXPECT_EQ(d.pixel(200, 200), 6);   // 5 xor 3
  EXPECT_EQ(d.pixel(201, 200), 12);  // black shows the image as captured
}

// The image holds parts of the box and both lines, and is put at an offset over coloured and black
// pixels. Exclusive-or undoes itself, so the second put at the same place gives back the old
// colours. The check between the puts makes sure that the first one drew something.
TEST_F(GraphicsTest, PutTwiceRestoresTheScreen) {
  d.line(90, 90, 130, 120, 6, Shape::FilledBox);
  d.line(100, 95, 140, 101, 13);
  d.line(110, 80, 110, 130, 9);
  const Image image = d.capture(95, 85, 135, 113);
  const Screen before(d);
  d.xor_put(100, 100, image);
  EXPECT_FALSE(ScreenIs(d, before));
  d.xor_put(100, 100, image);
  EXPECT_TRUE(ScreenIs(d, before));
}

TEST_F(GraphicsTest, PutReachingTheLastPixelIsAllowedAndPacesTheWindow) {
  const Image shot{6, 11, std::vector<std::uint8_t>(66, 10)};
  const long polls = platform.polls(contract::Moment::Put);
  d.xor_put(634, 339, shot);
  EXPECT_EQ(platform.polls(contract::Moment::Put), polls + 1);
  Screen want;
  want.fill_rect(634, 339, 639, 349, 10);
  EXPECT_TRUE(ScreenIs(d, want));
}

// --- Refused calls -------------------------------------------------------------

struct RefusalCase {
  std::string name;
  std::function<void(Display&)> op;
  // The exact message expected, which tells a number out of range from an argument that is
  // refused.
  std::string error;
  // A capture or put moves the cursor before it is refused; set the text
  // colours takes a good foreground before it refuses the background.
  int cursor_x = 3;
  // The defaults are the state that the test sets up before the call, so a case lists values only
  // where the refused call still changes something.
  int cursor_y = 4;
  int foreground = 11;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// Shared by the refusal tests on and off the graphics screen. Its size decides which put positions
// are refused.
const Image kShot{6, 11, std::vector<std::uint8_t>(66, 10)};

class RefusalTest : public GraphicsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesAndChangesNothing) {
  const RefusalCase& c = GetParam();
  // The plot is last because it fixes the starting point: cursor (3, 4) and drawing colour 9. The
  // box gives the screen content that a refused call could damage.
  d.set_colours(11, std::nullopt);
  d.line(20, 20, 60, 40, 6, Shape::FilledBox);
  d.plot(3, 4, 9);
  const Screen before(d);
  try {
    c.op(d);
    // FAIL returns from the test, so the state checks below run only after the expected kind of
    // error was caught.
    FAIL() << "no error";
  } catch (const display::Error& e) {
    EXPECT_EQ(std::string(e.what()), c.error);
  }
  EXPECT_TRUE(ScreenIs(d, before));
  EXPECT_EQ(d.cursor().x, c.cursor_x);
  EXPECT_EQ(d.cursor().y, c.cursor_y);
  EXPECT_EQ(d.drawing_colour(), 9);
  EXPECT_EQ(d.foreground(), c.foreground);
  // Also covers calls with one good and one bad colour: a background is not stored when the
  // foreground beside it is refused.
  EXPECT_EQ(d.palette(), display::kStartPalette);
}

const char* const kIllegal = "Illegal function call";

// The cases sit just past the limits. Coordinates must fit 16 bits, so 32768 and -32769 overflow,
// while the line tests accept -32768 and 32767. A shot at x = 635 would reach 635 + 5 = 640, and
// at y = 340 it would reach 350, both one too far. Drawing colours may go up to 255, but a
// foreground only to 15 and a background to 63. With colours 2 and 64 the foreground is already
// stored when the background is refused, so 2 is expected instead of 11.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusalTest,
    ::testing::Values(
        RefusalCase{"PlotXOverflow", [](Display& d) { d.plot(32768, 0, 1); }, "Overflow"},
        RefusalCase{"PlotYOverflow", [](Display& d) { d.plot(0, -32769, 1); }, "Overflow"},
        RefusalCase{"LineOverflow", [](Display& d) { d.line(0, 0, 40000, 0, 1); }, "Overflow"},
        RefusalCase{"ColourAbove255", [](Display& d) { d.plot(5, 5, 256); }, kIllegal},
        RefusalCase{"ColourNegative", [](Display& d) { d.line(5, 5, 9, 9, -1); }, kIllegal},
        RefusalCase{"BadKind", [](Display& d) { d.line(5, 5, 9, 9, 1, static_cast<Shape>(3)); },
                    kIllegal},
        RefusalCase{"CaptureSecondCornerOff", [](Display& d) { d.capture(0, 0, 640, 10); },
                    kIllegal, 640, 10},
        RefusalCase{"CaptureFirstCornerOff", [](Display& d) { d.capture(0, -1, 10, 10); }, kIllegal,
                    10, 10},
        RefusalCase{"PutFarCornerRightOfScreen", [](Display& d) { d.xor_put(635, 0, kShot); },
                    kIllegal, 635, 0},
        RefusalCase{"PutFarCornerBelowScreen", [](Display& d) { d.xor_put(0, 340, kShot); },
                    kIllegal, 0, 340},
        RefusalCase{"PutTopLeftOff", [](Display& d) { d.xor_put(-1, 0, kShot); }, kIllegal, -1, 0},
        RefusalCase{"PutEmptyImage", [](Display& d) { d.xor_put(0, 0, Image{}); }, kIllegal, 0, 0},
        RefusalCase{"ForegroundAbove15", [](Display& d) { d.set_colours(16, std::nullopt); },
                    kIllegal},
        RefusalCase{"ForegroundNegative", [](Display& d) { d.set_colours(-1, std::nullopt); },
                    kIllegal},
        RefusalCase{"BackgroundAbove63", [](Display& d) { d.set_colours(std::nullopt, 64); },
                    kIllegal},
        RefusalCase{"GoodForegroundBadBackground", [](Display& d) { d.set_colours(2, 64); },
                    kIllegal, 3, 4, 2},
        RefusalCase{"BadForegroundGoodBackground", [](Display& d) { d.set_colours(16, 7); },
                    kIllegal}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

struct NotGraphicsCase {
  std::string name;
  std::function<void(Display&)> op;
};

void PrintTo(const NotGraphicsCase& c, std::ostream* os) {
  *os << c.name;
}

// Does not derive from GraphicsTest, whose display has already made the switch.
class NotGraphicsTest : public ::testing::TestWithParam<NotGraphicsCase> {};

TEST_P(NotGraphicsTest, RefusedBeforeTheSwitch) {
  backends::headless::HeadlessPlatform platform;
  Display d(platform);
  try {
    GetParam().op(d);
    FAIL() << "no error";
  } catch (const display::Error& e) {
    EXPECT_EQ(std::string(e.what()), kIllegal);
  }
  EXPECT_TRUE(ScreenIs(d, Screen{}));
  EXPECT_FALSE(d.graphics_active());
}

// The filled box is listed beside the plain line, though both use one call, so that each shape is
// seen to be refused before the switch.
INSTANTIATE_TEST_SUITE_P(
    Errors, NotGraphicsTest,
    ::testing::Values(NotGraphicsCase{"Clear", [](Display& d) { d.clear(); }},
                      NotGraphicsCase{"Plot", [](Display& d) { d.plot(1, 1, 4); }},
                      NotGraphicsCase{"Line", [](Display& d) { d.line(0, 0, 9, 9, 4); }},
                      NotGraphicsCase{"FilledBox",
                                      [](Display& d) { d.line(0, 0, 9, 9, 4, Shape::FilledBox); }},
                      NotGraphicsCase{"Capture", [](Display& d) { d.capture(0, 0, 1, 1); }},
                      NotGraphicsCase{"Put", [](Display& d) { d.xor_put(0, 0, kShot); }},
                      NotGraphicsCase{"Ellipse", [](Display& d) { d.ellipse(50, 50, 5.0F, 4); }},
                      NotGraphicsCase{"FloodFill", [](Display& d) { d.flood_fill(50, 50, 4); }}),
    [](const ::testing::TestParamInfo<NotGraphicsCase>& info) { return info.param.name; });

}  // namespace

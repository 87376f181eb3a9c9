// The flood fill: the area it covers, the runs it leaves alone, a full queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "tests/display/screen_check.h"
#include "tests/support/headless_display.h"

namespace {

using display::Display;
using display::Shape;
using test_support::Screen;
using test_support::ScreenIs;

class FloodFillTest : public ::testing::Test {
 protected:
  test_support::HeadlessDisplay machine;
  Display& d = machine.display();
};

// The plain region fill: every pixel joined to the seed at its sides through
// pixels that are not of the border colour gets the fill colour.
Screen region_fill(const Display& d, int x0, int y0, std::uint8_t fill, std::uint8_t border) {
  Screen s(d);
  if (d.pixel(x0, y0) == border) return s;
  std::vector<bool> seen(static_cast<std::size_t>(display::kWidth) * display::kHeight);
  auto mark = [&seen](int x, int y) {
    auto i = static_cast<std::size_t>(y) * display::kWidth + static_cast<std::size_t>(x);
    const bool was = seen[i];
    seen[i] = true;
    return !was;
  };
  std::vector<std::pair<int, int>> todo{{x0, y0}};
  mark(x0, y0);
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    s.set(x, y, fill);
    const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& [nx, ny] : next) {
      if (nx < 0 || nx >= display::kWidth || ny < 0 || ny >= display::kHeight) continue;
      if (d.pixel(nx, ny) == border) continue;
      if (mark(nx, ny)) todo.emplace_back(nx, ny);
    }
  }
  return s;
}

// Scatters pixels of `colour` over a rectangle, about `percent` of them.
void speckle(Display& d, int x1, int y1, int x2, int y2, int percent, std::uint8_t colour,
             unsigned seed) {
  std::minstd_rand random(seed);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (static_cast<int>(random() % 100) < percent) d.plot(x, y, colour);
    }
  }
}

// --- Areas without the fill colour: the fill covers the whole region ---------

struct RegionCase {
  std::string name;
  std::function<void(Display&)> draw;
  int x, y;
  std::uint8_t fill;
  std::uint8_t border;
};

void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << c.name;
}

class FillsRegionTest : public FloodFillTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(FillsRegionTest, CoversTheJoinedArea) {
  const RegionCase& c = GetParam();
  c.draw(d);
  const Screen want = region_fill(d, c.x, c.y, c.fill, c.border);
  d.flood_fill(c.x, c.y, c.fill, c.border);
  EXPECT_TRUE(ScreenIs(d, want));
}

void serpentine(Display& d, std::uint8_t colour) {
  d.line(10, 10, 200, 100, colour, Shape::Outline);
  for (int i = 0; i < 9; ++i) {
    const int x = 20 + 20 * i;
    if (i % 2 == 0) {
      d.line(x, 10, x, 90, colour);
    } else {
      d.line(x, 20, x, 100, colour);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Regions, FillsRegionTest,
    ::testing::Values(RegionCase{"EmptyScreen", [](Display&) {}, 320, 175, 5, 5},
                      // Border-coloured specks inside stay as they are.
                      RegionCase{"EllipseWithSpecks",
                                 [](Display& d) {
                                   d.ellipse(100, 100, 7.0F, 6);
                                   d.plot(98, 101, 6);
                                   d.plot(103, 99, 6);
                                 },
                                 100, 100, 14, 6},
                      // A barrier: brown field, black specks, black outline, grey fill.
                      RegionCase{"Barrier",
                                 [](Display& d) {
                                   d.line(1, 1, 640, 290, 6, Shape::FilledBox);
                                   speckle(d, 200, 95, 236, 115, 8, 0, 7);
                                   d.ellipse(218, 105, 20.0F, 0, 0.4F);
                                   d.plot(218, 105, 6);
                                 },
                                 218, 105, 8, 0},
                      RegionCase{"Serpentine", [](Display& d) { serpentine(d, 4); }, 15, 50, 14, 4},
                      // Fill and border alike: filled runs turn into border pixels.
                      RegionCase{"SerpentineFillIsBorder", [](Display& d) { serpentine(d, 8); }, 15,
                                 50, 8, 8},
                      RegionCase{"Maze",
                                 [](Display& d) {
                                   d.line(299, 149, 401, 251, 4, Shape::Outline);
                                   speckle(d, 300, 150, 400, 250, 35, 4, 1);
                                   d.plot(350, 200, 0);
                                 },
                                 350, 200, 14, 4},
                      RegionCase{"MazeAtLeftEdge",
                                 [](Display& d) {
                                   d.line(-1, 100, 100, 200, 4, Shape::Outline);
                                   speckle(d, 0, 101, 99, 199, 30, 4, 3);
                                   d.plot(50, 150, 0);
                                 },
                                 50, 150, 14, 4},
                      // A pocket above a run that reaches the left screen edge, reachable
                      // only from that run. (Its mirror at the right edge stays unfilled: the
                      // back-search there ends one column short of the run.)
                      RegionCase{"PocketAtLeftEdge",
                                 [](Display& d) {
                                   d.line(0, 99, 639, 102, 6, Shape::FilledBox);
                                   d.line(4, 100, 9, 100, 0);
                                   d.plot(0, 100, 0);
                                   d.line(0, 101, 9, 101, 0);
                                 },
                                 7, 100, 14, 6}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

TEST_F(FloodFillTest, OutlineKeepsTheFillInsideForTheGameEllipses) {
  const struct {
    float radius;
    std::optional<float> aspect;
  } ellipses[] = {{3.0F, std::nullopt}, {7.0F, std::nullopt}, {10.0F, std::nullopt},
                  {20.0F, 0.4F},        {10.0F, 0.4F},        {78.0F, 0.4F}};
  for (const auto& e : ellipses) {
    d.clear();
    d.ellipse(320, 175, e.radius, 6, e.aspect);
    d.flood_fill(320, 175, 14, 6);
    EXPECT_EQ(d.pixel(320, 175), 14) << "radius " << e.radius;
    EXPECT_EQ(d.pixel(0, 0), 0) << "radius " << e.radius;
    EXPECT_EQ(d.pixel(639, 349), 0) << "radius " << e.radius;
  }
}

// --- Defaults, seeds on borders and off the screen ---------------------------

TEST_F(FloodFillTest, DefaultsToForegroundAndBorderOfTheFillColour) {
  d.set_colours(2, std::nullopt);
  d.line(10, 10, 20, 20, 2, Shape::Outline);
  d.plot(0, 0, 7);  // drawing colour 7
  Screen want(d);
  want.fill_rect(11, 11, 19, 19, 2);
  d.flood_fill(15, 15);
  EXPECT_TRUE(ScreenIs(d, want));
  EXPECT_EQ(d.drawing_colour(), 2);
}

TEST_F(FloodFillTest, ColoursAbove15AreWhite) {
  d.line(10, 10, 20, 20, 15, Shape::Outline);
  Screen want(d);
  want.fill_rect(11, 11, 19, 19, 15);
  d.flood_fill(15, 15, 200, 255);
  EXPECT_TRUE(ScreenIs(d, want));
  EXPECT_EQ(d.drawing_colour(), 15);
}

TEST_F(FloodFillTest, SeedOfTheBorderColourFillsNothing) {
  d.ellipse(100, 100, 7.0F, 6);
  d.plot(0, 0, 3);
  const Screen before(d);
  d.flood_fill(100, 95, 14, 6);  // on the outline
  EXPECT_TRUE(ScreenIs(d, before));
  EXPECT_EQ(d.cursor().x, 100);
  EXPECT_EQ(d.cursor().y, 95);
  EXPECT_EQ(d.drawing_colour(), 14);
}

TEST_F(FloodFillTest, SeedOffScreenFillsNothingAndSelectsNothing) {
  d.plot(0, 0, 3);
  const Screen before(d);
  d.flood_fill(320, 350, 14);
  EXPECT_TRUE(ScreenIs(d, before));
  EXPECT_EQ(d.cursor().x, 320);
  EXPECT_EQ(d.cursor().y, 350);
  EXPECT_EQ(d.drawing_colour(), 3);
}

TEST_F(FloodFillTest, RefusedCallsChangeNothing) {
  d.plot(5, 5, 3);
  const Screen before(d);
  const struct {
    std::function<void()> op;
    const char* error;
  } cases[] = {
      {[this] { d.flood_fill(32768, 5, 4); }, "Overflow"},
      {[this] { d.flood_fill(5, 5, 256); }, "Illegal function call"},
      {[this] { d.flood_fill(5, 5, 4, -1); }, "Illegal function call"},
  };
  for (const auto& c : cases) {
    try {
      c.op();
      ADD_FAILURE() << "no error, want " << c.error;
    } catch (const display::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_TRUE(ScreenIs(d, before));
    EXPECT_EQ(d.cursor().x, 5);
    EXPECT_EQ(d.drawing_colour(), 3);
  }
}

// --- Runs that already have the fill colour ----------------------------------

// A closed box of colour 6 around rows 11..19, columns 11..29, with the rows
// from `first` to `last` inside already of colour 14.
void box_with_band(Display& d, int first, int last) {
  d.line(10, 10, 30, 20, 6, Shape::Outline);
  d.line(11, first, 29, last, 14, Shape::FilledBox);
}

TEST_F(FloodFillTest, DoesNotSpreadFromRunsAlreadyOfTheFillColour) {
  box_with_band(d, 12, 13);
  // From row 16 the fill goes up to row 14; row 13 is already 14, so row 11
  // beyond it is never searched.
  Screen want(d);
  want.fill_rect(11, 14, 29, 19, 14);
  d.flood_fill(20, 16, 14, 6);
  EXPECT_TRUE(ScreenIs(d, want));
  EXPECT_EQ(d.pixel(20, 11), 0);
}

TEST_F(FloodFillTest, SearchesBothRowsNextToAnUnchangedSeedRun) {
  box_with_band(d, 15, 16);
  // The seed's run is already 14: the row below still gets filled and the
  // fill goes on down from there; upwards row 15 is unchanged and stops it.
  Screen want(d);
  want.fill_rect(11, 17, 29, 19, 14);
  d.flood_fill(20, 16, 14, 6);
  EXPECT_TRUE(ScreenIs(d, want));
}

// The top tank image just before its hull fill: the hull is already yellow
// and open at the top between the tracks, so a plain region fill would run
// out over the whole screen.
TEST_F(FloodFillTest, AlreadyFilledTankHullChangesNoPixel) {
  // The yellow body, then each brown track: its outline and a tread every
  // fourth row. (The tracks do not touch, so their order draws the same.)
  d.line(80, 80, 120, 108, 14, Shape::FilledBox);
  for (const auto& [left, right] : {std::pair{80, 90}, std::pair{110, 119}}) {
    d.line(left, 80, right, 108, 6, Shape::Outline);
    for (int y = 80; y <= 108; y += 4) d.line(left, y, right, y, 6);
  }
  d.ellipse(100, 90, 7.0F, 6);
  ASSERT_EQ(region_fill(d, 100, 100, 14, 6).at(0, 0), 14);
  const Screen before(d);
  d.flood_fill(100, 100, 14, 6);
  EXPECT_TRUE(ScreenIs(d, before));
  EXPECT_EQ(d.drawing_colour(), 14);
}

// --- A full queue ------------------------------------------------------------

// Bricks: rows alternate border pixels at every fourth column, shifted by two.
// A search of one column into a brick row finds a three-pixel run starting
// there, which overhangs by two and so searches back one column two further
// on: every brick reached starts a chain of entries that walks to the right
// edge, and the chains pile up in the queue far beyond its capacity.
TEST_F(FloodFillTest, FullQueueIsOutOfMemoryAndKeepsWhatWasFilled) {
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = (y % 2 == 0) ? 0 : 2; x < display::kWidth; x += 4) d.plot(x, y, 6);
  }
  const Screen region = region_fill(d, 320, 175, 14, 6);
  const Screen before(d);
  try {
    d.flood_fill(320, 175, 14, 6);
    FAIL() << "no error";
  } catch (const display::Error& e) {
    EXPECT_EQ(std::string(e.what()), "Out of memory");
  }
  EXPECT_EQ(d.cursor().x, 320);
  EXPECT_EQ(d.drawing_colour(), 14);
  // The seed's run stays filled; nothing outside the region was touched.
  for (int x = 319; x <= 321; ++x) EXPECT_EQ(d.pixel(x, 175), 14) << "x " << x;
  int wrong = 0;
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = 0; x < display::kWidth; ++x) {
      const int got = d.pixel(x, y);
      if (got == before.at(x, y) || got == region.at(x, y)) continue;
      if (++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << "," << y << ") got " << got << " want "
                      << int{before.at(x, y)} << " or " << int{region.at(x, y)};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

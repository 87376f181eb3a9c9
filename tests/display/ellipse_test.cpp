// The ellipse outline: radius and aspect, exact pixels, clipping, refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "display/display.h"
#include "tests/display/screen_check.h"
#include "tests/support/headless_display.h"

namespace {

using display::Display;
using test_support::Screen;
using test_support::ScreenIs;

// Draws outlines on a headless display and checks them by exact pixels, by their reach, and by the
// errors for refused arguments. Exact outlines come from hand-worked offsets for one quarter,
// mirrored into a separate picture and compared with the whole screen. The reach tests instead
// scan for the outermost coloured pixels, which covers many radii and aspects without listing
// outlines. Refused radii and aspects must leave pixels, cursor and colour as they were. The
// fixture's display reference is initialised from machine, which therefore has to be declared
// first.
class EllipseTest : public ::testing::Test {
 protected:
  test_support::HeadlessDisplay machine;
  Display& d = machine.display();
};

// A distance from the centre, both parts zero or more; changing the signs supplies the other three
// quarters.
struct Offset {
  int dx;
  int dy;
};

// Radius 7, default aspect, worked by hand: the midpoint circle gives
// (0,7) (1,7) (2,7) (3,6) (4,6) (5,5), and sc(v) = floor((187v + 128) / 256)
// is 0 1 1 2 3 4 4 5 for v = 0..7.
const std::vector<Offset> kRadius7 = {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 4},
                                      {5, 4}, {7, 0}, {7, 1}, {6, 2}, {6, 3}};

// Radius 10, aspect 2 (f = 128, tall): circle (0,10) (1,10) (2,10) (3,10)
// (4,9) (5,9) (6,8) (7,7), sc(v) = floor((v + 1) / 2) on the horizontal axis.
const std::vector<Offset> kRadius10Tall = {{5, 0},  {5, 1}, {5, 2}, {5, 3},  {5, 4},
                                           {5, 5},  {4, 6}, {4, 7}, {0, 10}, {1, 10},
                                           {2, 10}, {2, 9}, {3, 9}, {3, 8}};

// An offset on an axis sets the same pixel twice, which does no harm. Points off the screen are
// dropped: {7, 1} around (3, 100) gives column 10 but not column -4.
Screen mirrored(int cx, int cy, const std::vector<Offset>& offsets, std::uint8_t colour) {
  Screen s;
  for (const Offset& o : offsets) {
    s.set_clipped(cx + o.dx, cy + o.dy, colour);
    s.set_clipped(cx - o.dx, cy + o.dy, colour);
    s.set_clipped(cx + o.dx, cy - o.dy, colour);
    s.set_clipped(cx - o.dx, cy - o.dy, colour);
  }
  return s;
}

struct ExactCase {
  std::string name;
  int cx, cy;
  float radius;
  std::optional<float> aspect;
  const std::vector<Offset>* offsets;
};

// The test library finds this overload by argument-dependent lookup and prints the case's name on
// failure instead of its raw bytes.
void PrintTo(const ExactCase& c, std::ostream* os) {
  *os << c.name;
}

class EllipsePixelsTest : public EllipseTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(EllipsePixelsTest, DrawsExactlyTheOutline) {
  const ExactCase& c = GetParam();
  d.ellipse(c.cx, c.cy, c.radius, 6, c.aspect);
  EXPECT_TRUE(ScreenIs(d, mirrored(c.cx, c.cy, *c.offsets, 6)));
}

// With the centre off screen at (-4, 352), three pixels of the outline remain: {6, 3} gives (2,
// 349), {5, 4} gives (1, 348) and {4, 4} gives (0, 348).
INSTANTIATE_TEST_SUITE_P(
    Outlines, EllipsePixelsTest,
    ::testing::Values(ExactCase{"Radius7", 100, 100, 7.0F, std::nullopt, &kRadius7},
                      ExactCase{"Radius10Tall", 100, 100, 10.0F, 2.0F, &kRadius10Tall},
                      ExactCase{"TopLeftCorner", 0, 0, 7.0F, std::nullopt, &kRadius7},
                      ExactCase{"BottomRightCorner", 639, 349, 7.0F, std::nullopt, &kRadius7},
                      ExactCase{"PartlyLeftOfScreen", 3, 100, 7.0F, std::nullopt, &kRadius7},
                      ExactCase{"CentreOffScreen", -4, 352, 7.0F, std::nullopt, &kRadius7}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

TEST_F(EllipseTest, Radius7SpansRows95To105AndColumns93To107) {
  d.ellipse(100, 100, 7.0F, 6);
  // The bounds start inside out, so a blank screen leaves them at impossible values and fails the
  // checks.
  int top = display::kHeight, bottom = -1, left = display::kWidth, right = -1;
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = 0; x < display::kWidth; ++x) {
      if (d.pixel(x, y) == 0) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_EQ(top, 95);
  EXPECT_EQ(bottom, 105);
  EXPECT_EQ(left, 93);
  EXPECT_EQ(right, 107);
}

TEST_F(EllipseTest, RadiusZeroIsTheCentrePixel) {
  d.ellipse(200, 150, 0.0F, 4);
  Screen want;
  want.set(200, 150, 4);
  EXPECT_TRUE(ScreenIs(d, want));
}

// Horizontal and vertical reach of an ellipse at the screen's centre.
struct ReachCase {
  std::string name;
  float radius;
  std::optional<float> aspect;
  // Measured on the screen, so a case must stay within 319 columns and 174 rows of (320, 175);
  // beyond that the outline would be cut off and its reach unseen.
  int horizontal;
  int vertical;
};

void PrintTo(const ReachCase& c, std::ostream* os) {
  *os << c.name;
}

class EllipseReachTest : public EllipseTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(EllipseReachTest, Radii) {
  const ReachCase& c = GetParam();
  d.ellipse(320, 175, c.radius, 6, c.aspect);
  int left = display::kWidth, right = -1, top = display::kHeight, bottom = -1;
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = 0; x < display::kWidth; ++x) {
      if (d.pixel(x, y) != 6) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // Left and right, then top and bottom, are measured apart, so an outline shifted by one pixel
  // fails.
  EXPECT_EQ(320 - left, c.horizontal);
  EXPECT_EQ(right - 320, c.horizontal);
  EXPECT_EQ(175 - top, c.vertical);
  EXPECT_EQ(bottom - 175, c.vertical);
}

// Up to aspect 1 the radius is horizontal and the vertical factor is 256 * aspect, rounded. For
// radius 78 at 0.4 it is 102, and (102 * 78 + 128) / 256 rounds down to 31.
INSTANTIATE_TEST_SUITE_P(
    Radii, EllipseReachTest,
    ::testing::Values(
        // The game's flat ellipses.
        ReachCase{"R3Default", 3.0F, std::nullopt, 3, 2},
        ReachCase{"R7Default", 7.0F, std::nullopt, 7, 5},
        ReachCase{"R10Default", 10.0F, std::nullopt, 10, 7},
        ReachCase{"R20Aspect04", 20.0F, 0.4F, 20, 8}, ReachCase{"R10Aspect04", 10.0F, 0.4F, 10, 4},
        ReachCase{"R78Aspect04", 78.0F, 0.4F, 78, 31},
        // Aspect above 1: the radius is vertical, f = 256 / 2 = 128.
        ReachCase{"R10Aspect2", 10.0F, 2.0F, 5, 10}, ReachCase{"R7Aspect1", 7.0F, 1.0F, 7, 7},
        ReachCase{"R5Aspect0", 5.0F, 0.0F, 5, 0},
        // The radius rounds halves to even: 2.5 -> 2 (sc 1), 3.5 -> 4 (sc 3).
        ReachCase{"R2Point5", 2.5F, std::nullopt, 2, 1},
        ReachCase{"R3Point5", 3.5F, std::nullopt, 4, 3},
        ReachCase{"R7Point4", 7.4F, std::nullopt, 7, 5},
        // 256 * 257/512 = 128.5 rounds to f = 128: sc(256) = 128 (129 would give 129).
        ReachCase{"AspectFactorHalfToEven", 256.0F, 257.0F / 512.0F, 256, 128}),
    [](const ::testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

TEST_F(EllipseTest, LargestRadiusLiesWhollyOffScreen) {
  // Within the screen's columns such an outline lies thousands of rows from the centre, so nothing
  // shows, yet the call succeeds and selects its colour.
  d.ellipse(320, 175, 32767.0F, 6);
  EXPECT_TRUE(ScreenIs(d, Screen{}));
  EXPECT_EQ(d.cursor().x, 320);
  EXPECT_EQ(d.drawing_colour(), 6);
  d.ellipse(320, 175, 32766.5F, 6);  // rounds down to the even 32766
  EXPECT_TRUE(ScreenIs(d, Screen{}));
}

struct RefusedCase {
  std::string name;
  float radius;
  std::optional<float> aspect;
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class EllipseRefusalTest : public EllipseTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EllipseRefusalTest, RefusesAndChangesNothing) {
  const RefusedCase& c = GetParam();
  // Gives the cursor and colour values unlike those of the refused call, so a partial change would
  // show.
  d.plot(10, 10, 3);
  const Screen before(d);
  try {
    d.ellipse(100, 100, c.radius, 6, c.aspect);
    FAIL() << "no error";
  } catch (const display::Error& e) {
    EXPECT_EQ(std::string(e.what()), c.error);
  }
  EXPECT_TRUE(ScreenIs(d, before));
  EXPECT_EQ(d.cursor().x, 10);
  EXPECT_EQ(d.cursor().y, 10);
  EXPECT_EQ(d.drawing_colour(), 3);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The sign counts before rounding: -0.4 would round to 0, a valid radius, but is refused. The
// upper limit counts after it: 32767.5 goes to the even 32768 and overflows.
INSTANTIATE_TEST_SUITE_P(
    Errors, EllipseRefusalTest,
    ::testing::Values(
        RefusedCase{"NegativeRadius", -1.0F, std::nullopt, "Illegal function call"},
        RefusedCase{"RadiusRoundingToMinusOne", -0.6F, std::nullopt, "Illegal function call"},
        RefusedCase{"NegativeRadiusRoundingToZero", -0.4F, std::nullopt, "Illegal function call"},
        RefusedCase{"Radius32768", 32768.0F, std::nullopt, "Overflow"},
        RefusedCase{"RadiusRoundingTo32768", 32767.5F, std::nullopt, "Overflow"},
        RefusedCase{"HugeRadius", 1e30F, std::nullopt, "Overflow"},
        RefusedCase{"RadiusNotANumber", kNaN, std::nullopt, "Illegal function call"},
        RefusedCase{"NegativeAspect", 7.0F, -0.5F, "Illegal function call"},
        RefusedCase{"AspectNotANumber", 7.0F, kNaN, "Illegal function call"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(EllipseTest, CentreOutsideSixteenBitsIsOverflow) {
  try {
    // The largest signed 16-bit value is 32767, so this centre is one column too far.
    d.ellipse(32768, 0, 5.0F, 6);
    FAIL() << "no error";
  } catch (const display::Error& e) {
    EXPECT_EQ(std::string(e.what()), "Overflow");
  }
  EXPECT_EQ(d.cursor().x, 320);
}

}  // namespace

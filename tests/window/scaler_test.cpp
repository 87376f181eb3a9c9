// Where the picture goes in the window and how it is enlarged in software.
#include "backends/sdl/sdl_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "backends/sdl/sdl_present.h"

namespace {

using backends::sdl::PixelRect;
using backends::sdl::SharpBilinear;

TEST(Layout, FourToThreeRectangleAndWholeMultiples) {
  struct Case {
    int w, h;
    SDL_Rect target;
    int mx, my;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}, 2, 2},      // 960 / 350 = 2.7
      {1920, 1080, {240, 0, 1440, 1080}, 2, 3},  // pillarboxed
      {1280, 1024, {0, 32, 1280, 960}, 2, 2},    // letterboxed
      {640, 350, {87, 0, 466, 350}, 1, 1},       // smaller than the screen: no multiple below 1
      {2560, 1920, {0, 0, 2560, 1920}, 4, 5},
      {4608, 3456, {0, 0, 4608, 3456}, 7, 9},  // the largest picture
      // Past it the picture stays the largest, centred.
      {4612, 3456, {2, 0, 4608, 3456}, 7, 9},
      {20000, 20000, {7696, 8272, 4608, 3456}, 7, 9},
      {32767, 32767, {14079, 14655, 4608, 3456}, 7, 9},
  };
  for (const Case& c : cases) {
    const backends::sdl::Layout l = backends::sdl::layout_for(c.w, c.h);
    EXPECT_EQ(l.target.x, c.target.x) << c.w << "x" << c.h;
    EXPECT_EQ(l.target.y, c.target.y) << c.w << "x" << c.h;
    EXPECT_EQ(l.target.w, c.target.w) << c.w << "x" << c.h;
    EXPECT_EQ(l.target.h, c.target.h) << c.w << "x" << c.h;
    EXPECT_EQ(l.multiple_x, c.mx) << c.w << "x" << c.h;
    EXPECT_EQ(l.multiple_y, c.my) << c.w << "x" << c.h;
  }
}

TEST(Layout, DefaultWindowFitsTheDesktop) {
  struct Case {
    int uw, uh, w, h;
  };
  const Case cases[] = {
      {1920, 1050, 1280, 960}, {1280, 960, 1280, 960},  {1366, 728, 970, 728},  // 728 * 4 / 3 = 970
      {1024, 768, 1024, 768},  {1000, 1000, 1000, 750},
  };
  for (const Case& c : cases) {
    const SDL_Point p = backends::sdl::default_window_size(c.uw, c.uh);
    EXPECT_EQ(p.x, c.w) << c.uw << "x" << c.uh;
    EXPECT_EQ(p.y, c.h) << c.uw << "x" << c.uh;
  }
}

constexpr int kW = 640;
constexpr int kH = 350;
constexpr std::uint32_t kBlack = 0xFF000000U;
constexpr std::uint32_t kWhite = 0xFFFFFFFFU;

struct Output {
  int w, h;
  std::vector<std::uint32_t> pixels;
  Output(int width, int height, std::uint32_t fill)
      : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, fill) {}
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }
};

std::vector<std::uint32_t> source_of(std::uint32_t (*colour)(int x, int y)) {
  std::vector<std::uint32_t> s(static_cast<std::size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) s[static_cast<std::size_t>(y) * kW + x] = colour(x, y);
  }
  return s;
}

TEST(SharpBilinear, ExactDoubleIsNearestNeighbour) {
  // At exactly twice the size every output pixel is one source pixel.
  const auto source = source_of([](int x, int y) { return (x + y) % 2 ? kWhite : 0xFF123456U; });
  SharpBilinear s;
  s.configure(kW, kH, 1280, 700, 2, 2);
  Output out(1280, 700, 0);
  s.scale(source.data(), {0, 0, 1280, 700}, out.bytes(), 1280 * 4);
  for (int y = 0; y < 700; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const std::uint32_t want = source[static_cast<std::size_t>(y / 2) * kW + x / 2];
      if (out.at(x, y) != want) {
        FAIL() << "pixel (" << x << "," << y << ") got " << std::hex << out.at(x, y) << " want "
               << want;
      }
    }
  }
}

int red(std::uint32_t argb) {
  return static_cast<int>((argb >> 16) & 0xFFU);
}

TEST(SharpBilinear, BlendsOnlyAtSourceRowBoundaries) {
  // 350 rows doubled to 700, then linearly to 960: output row o samples the
  // doubled picture at p = (o + 0.5) * 700 / 960 - 0.5. Source rows 0..174
  // black, 175..349 white: doubled rows 349 and 350 meet at p = 349.5.
  // o = 478: p = 348.41, all black; o = 479: p = 349.14, 13.5% white (34);
  // o = 480: p = 349.86, 86.5% white (220); o = 481: p = 350.59, all white.
  const auto source = source_of([](int, int y) { return y < 175 ? kBlack : kWhite; });
  SharpBilinear s;
  s.configure(kW, kH, 1280, 960, 2, 2);
  Output out(1280, 960, 0);
  s.scale(source.data(), {0, 0, 1280, 960}, out.bytes(), 1280 * 4);
  const struct {
    int row, level;
  } rows[] = {{0, 0}, {477, 0}, {478, 0}, {479, 34}, {480, 220}, {481, 255}, {959, 255}};
  for (const auto& r : rows) {
    for (int x : {0, 333, 1279}) {
      EXPECT_LE(std::abs(red(out.at(x, r.row)) - r.level), 1)
          << "pixel (" << x << "," << r.row << ") got " << red(out.at(x, r.row)) << " want "
          << r.level;
      EXPECT_EQ(out.at(x, r.row) >> 24, 0xFFU) << "opaque at (" << x << "," << r.row << ")";
    }
  }
}

TEST(SharpBilinear, OnlyTheAffectedPixelsAreWritten) {
  // One changed source pixel (100, 100) at 1280x960, multiples 2 and 2:
  // columns 200 and 201 exactly; rows whose sample lies between doubled rows
  // 199 and 202, o = 274 (p = 199.66) to o = 277 (p = 201.84).
  SharpBilinear s;
  s.configure(kW, kH, 1280, 960, 2, 2);
  const PixelRect r = s.affected({100, 100, 1, 1});
  EXPECT_EQ(r.x, 200);
  EXPECT_EQ(r.w, 2);
  EXPECT_EQ(r.y, 274);
  EXPECT_EQ(r.h, 4);

  const auto source =
      source_of([](int x, int y) { return x == 100 && y == 100 ? kWhite : kBlack; });
  constexpr std::uint32_t kUntouched = 0xFF00FF00U;
  Output out(1280, 960, kUntouched);
  s.scale(source.data(), r, out.bytes(), 1280 * 4);
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      if (inside == (out.at(x, y) == kUntouched)) {
        FAIL() << "pixel (" << x << "," << y << ") got " << std::hex << out.at(x, y)
               << (inside ? " want written" : " want untouched");
      }
    }
  }
  // Row 275 (p = 200.39) lies wholly inside the enlarged pixel; the rows
  // around it blend with its black neighbours: 274 at 65.6% white, 276
  // (p = 201.12) at 88.5%, 277 (p = 201.84) at 16%.
  EXPECT_EQ(out.at(200, 275), kWhite);
  EXPECT_EQ(out.at(201, 275), kWhite);
  const struct { int row, level; } edges[] = {{274, 167}, {276, 226}, {277, 40}};
  for (const auto& e : edges) {
    EXPECT_LE(std::abs(red(out.at(201, e.row)) - e.level), 2)
        << "pixel (201," << e.row << ") got " << red(out.at(201, e.row)) << " want " << e.level;
  }
}

// A changed part scaled into a buffer of its own size (the staging buffer of
// a window surface that is not 32-bit) is the same part of the whole.
TEST(SharpBilinear, APartScaledIntoItsOwnBufferMatchesTheWhole) {
  const auto source = source_of([](int x, int y) { return 0xFF000000U | (x * 977U + y * 131U); });
  SharpBilinear s;
  s.configure(kW, kH, 1500, 1125, 2, 3);
  Output whole(1500, 1125, 0);
  s.scale(source.data(), {0, 0, 1500, 1125}, whole.bytes(), 1500 * 4);
  const PixelRect r = s.affected({301, 17, 40, 9});
  ASSERT_FALSE(r.empty());
  Output part(r.w, r.h, 0);
  s.scale(source.data(), r, part.bytes(), r.w * 4, r.x, r.y);
  for (int y = 0; y < r.h; ++y) {
    for (int x = 0; x < r.w; ++x) {
      if (part.at(x, y) != whole.at(r.x + x, r.y + y)) {
        FAIL() << "pixel (" << r.x + x << "," << r.y + y << ") differs";
      }
    }
  }
}

TEST(SharpBilinear, NothingChangedNothingAffected) {
  SharpBilinear s;
  s.configure(kW, kH, 1280, 960, 2, 2);
  EXPECT_TRUE(s.affected({}).empty());
  const PixelRect whole = s.affected({0, 0, kW, kH});
  EXPECT_EQ(whole.x, 0);
  EXPECT_EQ(whole.y, 0);
  EXPECT_EQ(whole.w, 1280);
  EXPECT_EQ(whole.h, 960);
}

}  // namespace

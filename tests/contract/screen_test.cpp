// What every consumer of the screen shares: the colours a palette value
// shows, the area two screens differ in, and the screen's hash.
#include "contract/screen.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using contract::kScreenHeight;
using contract::kScreenWidth;
using contract::ScreenArea;

TEST(Screen, PaletteValuesShowAsEgaColours) {
  const std::vector<std::pair<std::uint8_t, std::uint32_t>> cases = {
      {0, 0x000000},  {1, 0x0000AA},      {2, 0x00AA00},
      {4, 0xAA0000},  {7, 0xAAAAAA},      {20, 0xAA5500},  // brown: strong red, weak green
      {56, 0x555555}, {57, 0x5555FF},     {62, 0xFFFF55},
      {63, 0xFFFFFF}, {64 + 1, 0x0000AA},  // only the low six bits count
  };
  for (const auto& [value, rgb] : cases) {
    EXPECT_EQ(contract::ega_rgb(value), rgb) << int{value};
  }
  const std::array<std::uint8_t, 16> palette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                56, 57, 58, 59, 60, 61, 62, 63};
  const std::array<std::uint32_t, 16> rgb = contract::palette_rgb(palette);
  for (std::size_t i = 0; i < rgb.size(); ++i)
    EXPECT_EQ(rgb[i], contract::ega_rgb(palette[i])) << i;
}

struct Pixel {
  int x;
  int y;
};

TEST(Screen, ChangedAreaBoundsTheChangedPixelsRowByRow) {
  struct Case {
    const char* name;
    std::vector<Pixel> changed;
    ScreenArea want;
    std::vector<std::tuple<int, int, int>> rows;  // (y, left, right) as on_row sees them
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, {}},
      {"top left corner", {{0, 0}}, {0, 0, 1, 1}, {{0, 0, 1}}},
      {"bottom right corner", {{639, 349}}, {639, 349, 640, 350}, {{349, 639, 640}}},
      {"one row, two ends", {{3, 10}, {600, 10}}, {3, 10, 601, 11}, {{10, 3, 601}}},
      {"rows apart, unchanged rows between",
       {{100, 5}, {50, 200}, {70, 200}},
       {50, 5, 101, 201},
       {{5, 100, 101}, {200, 50, 71}}},
      {"whole first and last rows",
       {{0, 0}, {639, 0}, {0, 349}, {639, 349}},
       {0, 0, 640, 350},
       {{0, 0, 640}, {349, 0, 640}}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> was(contract::kScreenPixels, 6);
    std::vector<std::uint8_t> now = was;
    for (const Pixel& p : c.changed) now[static_cast<std::size_t>(p.y * kScreenWidth + p.x)] = 14;
    std::vector<std::tuple<int, int, int>> rows;
    const ScreenArea area = contract::changed_area(
        was.data(), now.data(),
        [&](int y, int left, int right) { rows.emplace_back(y, left, right); });
    EXPECT_EQ(area, c.want) << c.name;
    EXPECT_EQ(area.empty(), c.changed.empty()) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(contract::changed_area(was.data(), now.data()), c.want) << c.name;
  }
}

TEST(Screen, ChangedRowsCopiedAsTheyComeLeaveTheScreensEqual) {
  std::vector<std::uint8_t> was(contract::kScreenPixels, 0);
  std::vector<std::uint8_t> now(contract::kScreenPixels, 0);
  for (std::size_t i = 0; i < now.size(); i += 997) now[i] = static_cast<std::uint8_t>(1 + i % 15);
  contract::changed_area(was.data(), now.data(), [&](int y, int left, int right) {
    const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
    std::copy(now.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(left)),
              now.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(right)),
              was.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(left)));
  });
  EXPECT_EQ(was, now);
  EXPECT_TRUE(contract::changed_area(was.data(), now.data()).empty());
}

TEST(Screen, HashTellsEveryPixelAndPaletteEntryApart) {
  std::vector<std::uint8_t> pixels(contract::kScreenPixels);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>((i * 7 + i / kScreenWidth) % 16);
  }
  std::array<std::uint8_t, 16> palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  const std::uint64_t base = contract::screen_hash({pixels.data(), &palette});
  // FNV-1a of the pixels, then the palette: online peers and the game's
  // fingerprint depend on this exact value, so a change of the algorithm
  // would part this build from every other.
  EXPECT_EQ(base, 0x63a5e7f38021ea7bULL);
  for (std::size_t at : {std::size_t{0}, std::size_t{kScreenWidth * 100 + 7}, pixels.size() - 1}) {
    ++pixels[at];
    EXPECT_NE(contract::screen_hash({pixels.data(), &palette}), base) << "pixel " << at;
    --pixels[at];
  }
  palette[15] = 0;
  EXPECT_NE(contract::screen_hash({pixels.data(), &palette}), base) << "palette";
}

}  // namespace

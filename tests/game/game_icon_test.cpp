// The icon tool: the built murgolax-icon run to temporary files and its PNG
// read back: player 2's tank, scaled by a whole factor, centred, on a
// transparent square.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kYellow = 0xFFFF55;  // colour 14
constexpr std::uint32_t kBrown = 0xAA5500;   // colour 6
constexpr int kTankWidth = 41;
constexpr int kTankHeight = 29;

// The colour of pixel (x, y) of an 8-bit RGBA image as 0xRRGGBB, and its
// opacity.
std::uint32_t rgb(const test_support::PngImage& image, int x, int y) {
  return (std::uint32_t{image.sample(x, y, 0)} << 16) |
         (std::uint32_t{image.sample(x, y, 1)} << 8) | image.sample(x, y, 2);
}
int alpha(const test_support::PngImage& image, int x, int y) {
  return image.sample(x, y, 3);
}

class IconToolTest : public test_support::TempDirTest {
 protected:
  void SetUp() override {
#ifndef MURGOLAX_ICON_EXE
    GTEST_SKIP() << "murgolax-icon is not built";
#endif
    TempDirTest::SetUp();
  }

  // The tool's exit status, -1 when it did not exit normally.
  static int run(const std::vector<std::string>& args) {
    std::vector<std::string> argv;
#ifdef MURGOLAX_ICON_EXE
    argv.push_back(MURGOLAX_ICON_EXE);
#endif
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run(argv).status;
  }
};

// Points of the tank image (offsets from its top-left pixel) and the colour
// its drawing gives them.
struct TankPoint {
  int i, j;
  std::uint32_t rgb;
  const char* what;
};
constexpr TankPoint kTankPoints[] = {
    {0, 0, kBrown, "left track corner"},
    {5, 2, kYellow, "left track between treads"},
    {5, 4, kBrown, "left track tread"},
    {10, 14, kBrown, "left track inner edge"},
    {11, 14, kYellow, "body beside the left track"},
    {30, 2, kBrown, "right track inner edge"},
    {39, 14, kBrown, "right track outer edge"},
    {40, 14, kYellow, "body column right of the right track"},
    {20, 0, kYellow, "body above the cannon"},
    {20, 3, kYellow, "body just above the cannon"},
    {18, 4, kBrown, "cannon top left"},
    {20, 4, kBrown, "cannon top"},
    {22, 4, kBrown, "cannon top right"},
    {18, 10, kBrown, "cannon left side"},
    {22, 10, kBrown, "cannon right side"},
    {20, 10, kYellow, "inside the cannon"},
    {13, 20, kBrown, "turret left end"},
    {27, 20, kBrown, "turret right end"},
    {20, 20, kYellow, "turret centre"},
    {21, 15, kYellow, "turret outline repainted under the cannon"},
    {20, 28, kYellow, "body bottom edge"},
    {0, 28, kBrown, "left track bottom corner"},
};

struct SizeCase {
  int size;
  int scale;  // largest whole factor with 41 * scale <= size
  int left;   // (size - 41 * scale) / 2
  int top;    // (size - 29 * scale) / 2
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.size << "x" << c.size;
}

class IconSizeTest : public IconToolTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(IconSizeTest, ShowsTheTankScaledAndCentredOnTransparency) {
  const SizeCase c = GetParam();
  const std::string out = (dir_ / "icon.png").string();
  ASSERT_EQ(run({out, std::to_string(c.size)}), 0);
  const auto read = test_support::read_png(out);
  ASSERT_TRUE(read) << "no readable PNG at " << out;
  const test_support::PngImage& icon = *read;
  ASSERT_EQ(icon.bit_depth, 8);
  ASSERT_EQ(icon.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
  ASSERT_EQ(icon.width, static_cast<std::uint32_t>(c.size));
  ASSERT_EQ(icon.height, static_cast<std::uint32_t>(c.size));

  // Opaque exactly on the tank's scaled rectangle, and every scaled pixel a
  // uniform block of yellow or brown.
  int wrong = 0;
  for (int y = 0; y < c.size && wrong < 10; ++y) {
    for (int x = 0; x < c.size && wrong < 10; ++x) {
      const bool on_tank = x >= c.left && x < c.left + kTankWidth * c.scale && y >= c.top &&
                           y < c.top + kTankHeight * c.scale;
      if (!on_tank) {
        if (alpha(icon, x, y) != 0) {
          ++wrong;
          ADD_FAILURE() << "pixel (" << x << "," << y << ") got alpha " << alpha(icon, x, y)
                        << " want 0";
        }
        continue;
      }
      const int bx = c.left + (x - c.left) / c.scale * c.scale;
      const int by = c.top + (y - c.top) / c.scale * c.scale;
      const std::uint32_t got = rgb(icon, x, y);
      if (alpha(icon, x, y) != 255 || (got != kYellow && got != kBrown) ||
          got != rgb(icon, bx, by)) {
        ++wrong;
        ADD_FAILURE() << "pixel (" << x << "," << y << ") got " << std::hex << got << " alpha "
                      << std::dec << alpha(icon, x, y) << " want opaque " << std::hex
                      << rgb(icon, bx, by) << " (yellow or brown)";
      }
    }
  }

  for (const TankPoint& p : kTankPoints) {
    const int x = c.left + p.i * c.scale;
    const int y = c.top + p.j * c.scale;
    EXPECT_EQ(rgb(icon, x, y), p.rgb) << p.what << ": pixel (" << x << "," << y << ") got "
                                      << std::hex << rgb(icon, x, y) << " want " << p.rgb;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconSizeTest,
                         ::testing::Values(SizeCase{41, 1, 0, 6}, SizeCase{48, 1, 3, 9},
                                           SizeCase{128, 3, 2, 20}, SizeCase{256, 6, 5, 41}),
                         [](const auto& info) { return std::to_string(info.param.size); });

TEST_F(IconToolTest, RefusesBadArgumentsAndWritesNothing) {
  const std::string out = (dir_ / "icon.png").string();
  const std::vector<std::vector<std::string>> cases = {
      {},                 // no arguments
      {out},              // no size
      {out, "40"},        // smaller than the tank
      {out, "1025"},      // larger than the tool draws
      {out, "64x"},       // not a number
      {out, ""},          // empty size
      {out, "64", "64"},  // one too many
  };
  for (const auto& args : cases) {
    EXPECT_NE(run(args), 0) << "with " << args.size() << " arguments";
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(IconToolTest, FailsOnAnUnwritablePath) {
  const fs::path out = dir_ / "missing" / "icon.png";
  EXPECT_EQ(run({out.string(), "64"}), 1);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
}

}  // namespace

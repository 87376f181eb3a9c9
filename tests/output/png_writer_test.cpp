#include "output/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"

namespace output {
namespace {

namespace fs = std::filesystem;

constexpr int kW = contract::kScreenWidth;
constexpr int kH = contract::kScreenHeight;

class PngWriterTest : public test_support::TempDirTest {
 protected:
  // Directory order is unspecified, which does no harm while the tests expect a single name; with
  // more names the list would need sorting first.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

// Each colour number at a place of its own, so that swapped nibbles or a
// shifted row show up; palette entry 0 changed as the battlefield does.
std::uint8_t colour_at(int x, int y) {
  // Runs of three pixels share a number and each row starts 5 further on: (0,0) gives 0, (3,0)
  // gives 1 and (0,1) gives 5. Pixels 2 and 3 of row 0, which share a byte at four bits a pixel,
  // are 0 and 1, so swapping them is noticed.
  return static_cast<std::uint8_t>((x / 3 + y * 5) % 16);
}

TEST_F(PngWriterTest, WritesPaletteImageOfTheScreen) {
  std::vector<std::uint8_t> pixels(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) pixels[y * kW + x] = colour_at(x, y);
  }
  const std::array<std::uint8_t, 16> palette = {20, 1,  2,  3,  4,  5,  20, 7,
                                                56, 57, 58, 59, 60, 61, 62, 63};
  // EGA values by hand: bits 0-2 add 0xAA of blue, green, red; bits 3-5 add 0x55.
  const std::array<std::array<int, 3>, 16> want_rgb = {{
      {0xAA, 0x55, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0x55, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  const std::string path = (dir_ / "shot.png").string();

  write_png(path, contract::ScreenView{pixels.data(), &palette});

  const auto got = test_support::read_png(path);
  ASSERT_TRUE(got) << "not a readable PNG: " << path;
  ASSERT_EQ(got->width, std::uint32_t{kW});
  ASSERT_EQ(got->height, std::uint32_t{kH});
  EXPECT_EQ(got->color_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_TRUE(got->bit_depth == 4 || got->bit_depth == 8) << got->bit_depth;
  ASSERT_EQ(got->palette.size(), 16U);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(got->palette[i].red, want_rgb[i][0]) << "palette entry " << i;
    EXPECT_EQ(got->palette[i].green, want_rgb[i][1]) << "palette entry " << i;
    EXPECT_EQ(got->palette[i].blue, want_rgb[i][2]) << "palette entry " << i;
  }
  int wrong = 0;
  for (int y = 0; y < kH && wrong < 10; ++y) {
    for (int x = 0; x < kW && wrong < 10; ++x) {
      const int a = got->sample(x, y);
      const int b = colour_at(x, y);
      if (a != b) {
        ADD_FAILURE() << "pixel (" << x << "," << y << ") got " << a << " want " << b;
        ++wrong;
      }
    }
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"shot.png"}) << "no temporary file is left";
}

TEST_F(PngWriterTest, ReplacesAnExistingFile) {
  const std::string path = (dir_ / "shot.png").string();
  std::FILE* old = std::fopen(path.c_str(), "wb");
  ASSERT_NE(old, nullptr);
  std::fputs("not a picture", old);
  std::fclose(old);
  const std::vector<std::uint8_t> pixels(kW * kH, 9);
  const std::array<std::uint8_t, 16> palette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                56, 57, 58, 59, 60, 61, 62, 63};

  write_png(path, contract::ScreenView{pixels.data(), &palette});

  const auto got = test_support::read_png(path);
  ASSERT_TRUE(got) << "not a readable PNG: " << path;
  ASSERT_EQ(got->width, std::uint32_t{kW});
  ASSERT_EQ(got->height, std::uint32_t{kH});
  EXPECT_EQ(got->sample(0, 0), 9);
  EXPECT_EQ(got->sample(kW - 1, kH - 1), 9);
}

TEST_F(PngWriterTest, FailedWriteThrowsAndLeavesNothing) {
  const std::vector<std::uint8_t> pixels(kW * kH, 0);
  const std::array<std::uint8_t, 16> palette{};
  fs::create_directory(dir_ / "taken");
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing directory", (dir_ / "missing" / "shot.png").string()},
      {"target is a directory", (dir_ / "taken").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      write_png(c.path, contract::ScreenView{pixels.data(), &palette});
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
  }
}

}  // namespace
}  // namespace output

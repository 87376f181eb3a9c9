#pragma once
// Whole-screen comparisons for the drawing tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "display/display.h"

namespace test_support {

// A screen as a test expects it: colour numbers, row by row.
class Screen {
 public:
  Screen() : pixels_(static_cast<std::size_t>(display::kWidth) * display::kHeight, 0) {}
  explicit Screen(const display::Display& d) : pixels_(d.pixels().begin(), d.pixels().end()) {}

  std::uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
  void set(int x, int y, std::uint8_t colour) { pixels_[index(x, y)] = colour; }
  // Sets the point only when it lies on the screen.
  void set_clipped(long x, long y, std::uint8_t colour) {
    if (x >= 0 && x < display::kWidth && y >= 0 && y < display::kHeight) {
      set(static_cast<int>(x), static_cast<int>(y), colour);
    }
  }
  void fill_rect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) set(x, y, colour);
    }
  }

 private:
  static std::size_t index(int x, int y) {
    return static_cast<std::size_t>(y) * display::kWidth + static_cast<std::size_t>(x);
  }
  std::vector<std::uint8_t> pixels_;
};

// Compares every pixel of the display with `want`, listing the first few that differ.
inline ::testing::AssertionResult ScreenIs(const display::Display& d, const Screen& want) {
  std::ostringstream out;
  int wrong = 0;
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = 0; x < display::kWidth; ++x) {
      const int got = d.pixel(x, y);
      const int expected = want.at(x, y);
      if (got == expected) continue;
      if (++wrong <= 10) {
        out << "pixel (" << x << "," << y << ") got " << got << " want " << expected << "\n";
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ\n" << out.str();
}

}  // namespace test_support

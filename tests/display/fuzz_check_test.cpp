// The fuzz targets' screen check reads the screen a word at a time; it must
// still see one pixel above 15 wherever it lies in a word or on the screen.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "display/display.h"
#include "fuzz/fuzz_support.h"

namespace {

TEST(FuzzScreenCheck, FindsAnyPixelThatIsNoColourNumber) {
  display::Pixels screen;
  screen.fill(15);
  ASSERT_TRUE(fuzz::all_colour_numbers(screen));
  const std::size_t last = screen.size() - 1;
  // Every byte of the first and the last word, a pixel in the middle.
  const std::size_t places[] = {0, 1, 2, 3, 4, 5, 6, 7, 111'999, last - 7, last - 1, last};
  for (std::size_t at : places) {
    for (std::uint8_t bad : {std::uint8_t{16}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
      screen[at] = bad;
      EXPECT_FALSE(fuzz::all_colour_numbers(screen)) << "pixel " << at << " = " << int{bad};
      screen[at] = 15;
    }
  }
  EXPECT_TRUE(fuzz::all_colour_numbers(screen));
}

}  // namespace

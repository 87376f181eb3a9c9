/*
 * Checks the glyphs of all 256 character codes: the space and codes outside 33 to 126 must be
 * blank, and the 94 codes between must have pixels and differ from one another.
 */
#include "display/font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace display {
namespace {

bool blank(const Glyph& g) {
  return std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(Font, SpaceAndCodesOutsidePrintableAsciiAreBlank) {
  EXPECT_TRUE(blank(glyph(' ')));
  for (int code = 0; code < 256; ++code) {
    if (code >= 32 && code <= 126) continue;
    EXPECT_TRUE(blank(glyph(static_cast<unsigned char>(code)))) << "code " << code;
  }
}

TEST(Font, PrintableCharactersAreDrawnAndTellApart) {
  for (int code = 33; code <= 126; ++code) {
    const Glyph& g = glyph(static_cast<unsigned char>(code));
    EXPECT_FALSE(blank(g)) << "'" << static_cast<char>(code) << "' has no pixel";
    // Comparing with smaller codes only covers each pair once: 94 * 93 / 2 = 4371 pairs.
    for (int other = 33; other < code; ++other) {
      EXPECT_NE(g, glyph(static_cast<unsigned char>(other)))
          << "'" << static_cast<char>(code) << "' looks like '" << static_cast<char>(other) << "'";
    }
  }
}

}  // namespace
}  // namespace display

#pragma once
// The 8x14 glyphs of the text grid.

#include <array>
#include <cstdint>

namespace display {

// 14 rows, top first; bit 7 is the leftmost pixel of a row.
using Glyph = std::array<std::uint8_t, 14>;

// The glyph for a character code. Codes outside 32..126 show as a blank.
const Glyph& glyph(unsigned char code);

}  // namespace display

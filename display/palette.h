#pragma once
// The palette the graphics screen starts with, in the EGA colour values of
// contract/screen.h.

#include <array>
#include <cstdint>

namespace display {

// The palette the graphics screen starts with.
inline constexpr std::array<std::uint8_t, 16> kStartPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                               56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace display

#pragma once
// The EGA palette: values 0..63, bits 0-2 add blue, green and red at two
// thirds of full intensity, bits 3-5 at one third.

#include <array>
#include <cstdint>

namespace display {

// The palette the graphics screen starts with.
inline constexpr std::array<std::uint8_t, 16> kStartPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                               56, 57, 58, 59, 60, 61, 62, 63};

// 0xRRGGBB for a palette value (only its low 6 bits count).
constexpr std::uint32_t ega_rgb(std::uint8_t value) {
  auto level = [value](int strong_bit, int weak_bit) -> std::uint32_t {
    return ((value >> strong_bit) & 1U) * 0xAAU + ((value >> weak_bit) & 1U) * 0x55U;
  };
  return (level(2, 5) << 16) | (level(1, 4) << 8) | level(0, 3);
}

}  // namespace display

#pragma once
// What a palette value of the contract's ScreenView means: an EGA colour
// value 0..63, bits 0-2 adding blue, green and red at two thirds of full
// intensity, bits 3-5 at one third.

#include <cstdint>

namespace platform {

// 0xRRGGBB for a palette value (only its low 6 bits count).
constexpr std::uint32_t ega_rgb(std::uint8_t value) {
  auto level = [value](int strong_bit, int weak_bit) -> std::uint32_t {
    return ((value >> strong_bit) & 1U) * 0xAAU + ((value >> weak_bit) & 1U) * 0x55U;
  };
  return (level(2, 5) << 16) | (level(1, 4) << 8) | level(0, 3);
}

}  // namespace platform

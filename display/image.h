#pragma once
// A captured rectangle of colour numbers.

#include <cstdint>
#include <vector>

namespace display {

struct Image {
  int width = 0;                     // at least 1 once captured
  int height = 0;                    // at least 1 once captured
  std::vector<std::uint8_t> pixels;  // row by row from the top-left pixel

  std::uint8_t at(int i, int j) const {
    return pixels[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(i)];
  }
};

}  // namespace display

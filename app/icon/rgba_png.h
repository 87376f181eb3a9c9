#pragma once
// A small RGBA PNG writer for the desktop icons: 8 bits per channel,
// straight (not premultiplied) alpha, row by row from the top-left pixel.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  RgbaImage(int w, int h)
      : width(w),
        height(h),
        rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}

  void set(int x, int y, std::uint32_t rgb, std::uint8_t alpha) {
    const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const std::size_t at = (row + static_cast<std::size_t>(x)) * 4;
    rgba[at] = static_cast<std::uint8_t>(rgb >> 16);
    rgba[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
    rgba[at + 2] = static_cast<std::uint8_t>(rgb);
    rgba[at + 3] = alpha;
  }
};

// Throws std::runtime_error when the file cannot be written; no partial file
// is left behind under `path`.
void write_rgba_png(const std::string& path, const RgbaImage& image);

}  // namespace app

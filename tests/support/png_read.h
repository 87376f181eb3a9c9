#pragma once
// PNG files read back in tests: the header as the file states it, the
// palette and every pixel, so that a test can check both what was written
// and how it was stored.

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;               // as stored: 1, 2, 4, 8 or 16
  int color_type = 0;              // PNG_COLOR_TYPE_*
  std::vector<png_color> palette;  // the PLTE chunk, empty without one
  // Bytes per pixel in `pixels`: samples narrower than a byte are widened
  // to one byte each, so a palette image has one byte per pixel whatever its
  // bit depth, and 8-bit RGBA has four (red, green, blue, alpha).
  std::size_t pixel_bytes = 0;
  std::vector<std::uint8_t> pixels;  // row after row, no padding

  // Byte `channel` of pixel (x, y): a palette image's colour number at
  // channel 0. Throws std::out_of_range off the image.
  std::uint8_t sample(int x, int y, int channel = 0) const;
};

// Nothing when the file cannot be opened, is no PNG, is damaged anywhere up
// to its end, or is wider or taller than kMaxPngSide.
inline constexpr std::uint32_t kMaxPngSide = 4096;
std::optional<PngImage> read_png(const std::string& path);

}  // namespace test_support

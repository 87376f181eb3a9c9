#include "tests/support/png_read.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace test_support {
namespace {

// What libpng's simplified reader neither keeps nor checks, taken from the
// file itself: the bit depth and colour type as stored, from the header
// chunk that every PNG has at the same place (signature, length, "IHDR",
// width, height, bit depth, colour type), and the end chunk that the
// simplified reader never reaches, so that a file cut short shows.
bool read_framing(const std::string& path, int& bit_depth, int& color_type) {
  static constexpr unsigned char kEnd[12] = {0,   0,   0,    0,    'I',  'E',
                                             'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char head[26];
  unsigned char tail[12];
  const bool whole = std::fread(head, 1, sizeof head, file) == sizeof head &&
                     std::fseek(file, -12, SEEK_END) == 0 &&
                     std::fread(tail, 1, sizeof tail, file) == sizeof tail;
  std::fclose(file);
  if (!whole || std::memcmp(tail, kEnd, sizeof kEnd) != 0) return false;
  bit_depth = head[24];
  color_type = head[25];
  return true;
}

}  // namespace

std::uint8_t PngImage::sample(int x, int y, int channel) const {
  if (x < 0 || y < 0 || channel < 0 || static_cast<std::uint32_t>(x) >= width ||
      static_cast<std::uint32_t>(y) >= height || static_cast<std::size_t>(channel) >= pixel_bytes) {
    throw std::out_of_range("sample (" + std::to_string(x) + "," + std::to_string(y) +
                            ") channel " + std::to_string(channel) + " is off the image");
  }
  const std::size_t pixel = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
  return pixels[pixel * pixel_bytes + static_cast<std::size_t>(channel)];
}

std::optional<PngImage> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  if (image.width > kMaxPngSide || image.height > kMaxPngSide) {
    png_image_free(&image);
    return std::nullopt;
  }
  PngImage out;
  out.width = image.width;
  out.height = image.height;
  const bool mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  // A palette image comes back as its colour numbers and its palette; any
  // other as 8-bit RGBA.
  image.format = mapped ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGBA;
  out.pixel_bytes = mapped ? 1 : 4;
  out.pixels.resize(out.pixel_bytes * out.width * out.height);
  std::vector<png_byte> colours(mapped ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0,
                            mapped ? colours.data() : nullptr) == 0) {
    return std::nullopt;  // the image is freed on failure
  }
  for (std::size_t i = 0; i + 2 < colours.size() && mapped; i += 3) {
    if (out.palette.size() == image.colormap_entries) break;
    out.palette.push_back(png_color{colours[i], colours[i + 1], colours[i + 2]});
  }
  if (!read_framing(path, out.bit_depth, out.color_type)) return std::nullopt;
  return out;
}

}  // namespace test_support

// murgolax-screen-hash PNG: prints the hash the window's timing trace gives
// a frame (contract::screen_hash) for the screen in a 640x350 palette PNG
// written by murgolax-replay, so that a test can find that screen among the
// frames a window showed.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "contract/screen.h"
#include "tests/support/png_read.h"

namespace {

// The palette value that shows as `c`, if any does.
std::optional<std::uint8_t> palette_value(const png_color& c) {
  const std::uint32_t rgb = std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
  for (std::uint8_t v = 0; v < 64; ++v) {
    if (contract::ega_rgb(v) == rgb) return v;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: murgolax-screen-hash SCREEN.png\n");
    return 2;
  }
  const auto image = test_support::read_png(argv[1]);
  if (!image || image->width != std::uint32_t{contract::kScreenWidth} ||
      image->height != std::uint32_t{contract::kScreenHeight} || image->palette.size() != 16) {
    std::fprintf(stderr, "murgolax-screen-hash: %s: no 640x350 screen\n", argv[1]);
    return 1;
  }
  std::array<std::uint8_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::optional<std::uint8_t> v = palette_value(image->palette[i]);
    if (!v) {
      std::fprintf(stderr, "murgolax-screen-hash: %s: colour %zu is no palette colour\n", argv[1],
                   i);
      return 1;
    }
    palette[i] = *v;
  }
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < contract::kScreenHeight; ++y) {
    for (int x = 0; x < contract::kScreenWidth; ++x) {
      pixels.push_back(static_cast<std::uint8_t>(image->sample(x, y)));
    }
  }
  std::printf("%016llx\n",
              static_cast<unsigned long long>(contract::screen_hash({pixels.data(), &palette})));
  return 0;
}

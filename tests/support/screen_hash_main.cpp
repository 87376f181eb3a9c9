// murgolax-screen-hash PNG: prints the hash the window's timing trace gives
// a frame (see contract/screen_hash.h) for the screen in a 640x350 palette
// PNG written by murgolax-replay, so that a test can find that screen among
// the frames a window showed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "contract/screen_hash.h"
#include "tests/support/png_read.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: murgolax-screen-hash SCREEN.png\n");
    return 2;
  }
  const auto image = testsupport::read_png(argv[1]);
  if (!image || image->width != std::uint32_t{platform::kScreenWidth} ||
      image->height != std::uint32_t{platform::kScreenHeight}) {
    std::fprintf(stderr, "murgolax-screen-hash: %s: no 640x350 screen\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      pixels.push_back(static_cast<std::uint8_t>(image->sample(x, y)));
    }
  }
  std::printf("%016llx\n", static_cast<unsigned long long>(platform::screen_hash(pixels.data())));
  return 0;
}

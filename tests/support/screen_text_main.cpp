// murgolax-screen-text SHOT.png: prints the text a window shows, read from
// a picture of the window (ImageMagick's `import`): the 25 rows of the text
// grid, each cell the character whose glyph its light pixels make ('?' for
// a cell that shows none), spaces at the ends of rows left out. A test
// checks what the player reads, broken into lines as the player sees them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "display/font.h"
#include "tests/support/png_read.h"

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 350;
constexpr int kCellWidth = 8, kCellHeight = 14, kRows = 25, kColumns = 80;

struct Picture {
  const test_support::PngImage& image;
  int left, top, width, height;  // where the screen lies: the widest 4:3 rectangle, centred

  explicit Picture(const test_support::PngImage& i) : image(i) {
    const int w = static_cast<int>(i.width), h = static_cast<int>(i.height);
    width = w * 3 > h * 4 ? h * 4 / 3 : w;
    height = w * 3 > h * 4 ? h : w * 3 / 4;
    left = (w - width) / 2;
    top = (h - height) / 2;
  }

  // Whether screen pixel (x, y) is light, sampled at its centre.
  bool light(int x, int y) const {
    const int wx = left + (2 * x + 1) * width / (2 * kScreenWidth);
    const int wy = top + (2 * y + 1) * height / (2 * kScreenHeight);
    int sum = 0;
    if (!image.palette.empty()) {
      const png_color& c = image.palette.at(image.sample(wx, wy));
      sum = c.red + c.green + c.blue;
    } else {
      for (int channel = 0; channel < 3; ++channel) sum += image.sample(wx, wy, channel);
    }
    return sum > 3 * 128;
  }

  char cell(int row, int column) const {
    for (int code = 32; code <= 126; ++code) {
      const display::Glyph& g = display::glyph(static_cast<unsigned char>(code));
      bool same = true;
      for (int j = 0; j < kCellHeight && same; ++j) {
        for (int i = 0; i < kCellWidth && same; ++i) {
          const bool ink = (g[static_cast<std::size_t>(j)] & (0x80 >> i)) != 0;
          same = ink == light(column * kCellWidth + i, row * kCellHeight + j);
        }
      }
      if (same) return static_cast<char>(code);
    }
    return '?';
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: murgolax-screen-text SHOT.png\n");
    return 2;
  }
  const auto image = test_support::read_png(argv[1]);
  const bool rgb = image && image->pixel_bytes >= 3;
  if (!image || (!rgb && image->palette.empty()) || image->width < kScreenWidth ||
      image->height < kScreenHeight) {
    std::fprintf(stderr, "murgolax-screen-text: %s: no picture of a window of 640x350 or more\n",
                 argv[1]);
    return 1;
  }
  const Picture picture(*image);
  for (int row = 0; row < kRows; ++row) {
    std::string text;
    for (int column = 0; column < kColumns; ++column) text += picture.cell(row, column);
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
  }
  return 0;
}

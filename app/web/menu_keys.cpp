#include "app/web/menu_keys.h"

#include <cstddef>
#include <string>

#include "computer/sight.h"
#include "display/font.h"

namespace app {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

std::string text_at(contract::ScreenView screen, int row, int column, int length, int colour) {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    char found = '?';
    for (int code = 32; code <= 126 && found == '?'; ++code) {
      const display::Glyph& g = display::glyph(static_cast<unsigned char>(code));
      bool same = true;
      for (int j = 0; j < kCellHeight && same; ++j) {
        const std::size_t at =
            static_cast<std::size_t>((row - 1) * kCellHeight + j) * contract::kScreenWidth +
            static_cast<std::size_t>((c - 1) * kCellWidth);
        for (int i = 0; i < kCellWidth && same; ++i) {
          const int want = (g[static_cast<std::size_t>(j)] & (0x80 >> i)) != 0 ? colour : 0;
          same = screen.pixels[at + static_cast<std::size_t>(i)] == want;
        }
      }
      if (same) found = static_cast<char>(code);
    }
    text += found;
  }
  return text;
}

std::string_view menu_keys_of(contract::ScreenView screen) {
  switch (computer::read_screen(screen).scene) {
    case computer::Scene::Title: return "PIQ";
    case computer::Scene::Battle: return "Q";
    case computer::Scene::Message: {
      // Row 23 from column 10, in white: the round's result, the quit or
      // play-again prompt, or the match's result.
      const std::string line = text_at(screen, 23, 10, 47, 15);
      if (holds(line, "C to continue")) return "C";
      if (holds(line, "<Y/N>") || holds(line, "<y/n>")) return "YN";
      return "*";
    }
    case computer::Scene::Other: break;
  }
  // The quit confirmation asks on row 10; the other screens take any key.
  if (holds(text_at(screen, 10, 20, 37, 15), "<y/n>")) return "YN";
  return "*";
}

}  // namespace app

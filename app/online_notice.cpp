#include "app/online_notice.h"

#include <algorithm>
#include <cstring>

#include "display/font.h"

namespace app {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 14;
constexpr int kRows = 25;  // of the text grid

// An EGA palette value's brightness: two bits of each colour.
int brightness(std::uint8_t value) {
  // The low three bits count double: 7 gives 6, 56 gives 3 and 63 gives 9.
  const int high = ((value >> 2) & 1) + ((value >> 1) & 1) + (value & 1);
  const int low = ((value >> 5) & 1) + ((value >> 4) & 1) + ((value >> 3) & 1);
  return 2 * high + low;
}

}  // namespace

std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  if (const std::size_t newline = text.find('\n'); newline != std::string::npos) {
    std::vector<std::string> lines = wrap(text.substr(0, newline), width);
    for (std::string& line : wrap(text.substr(newline + 1), width))
      lines.push_back(std::move(line));
    return lines;
  }
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    while (word.size() > width) {  // no space to break at
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

void show_paragraphs(display::Display& d, const std::vector<std::string>& paragraphs) {
  d.switch_to_graphics();
  d.clear();
  std::vector<std::vector<std::string>> shown;
  int rows = -1;  // with a blank row between paragraphs
  for (const std::string& paragraph : paragraphs) {
    if (paragraph.empty()) continue;
    shown.push_back(wrap(paragraph));
    rows += static_cast<int>(shown.back().size()) + 1;
  }
  // From row 9, or higher up when that leaves too few rows below.
  int row = std::max(1, std::min(9, kRows + 1 - rows));
  for (const std::vector<std::string>& lines : shown) {
    for (const std::string& line : lines) {
      d.locate(std::min(row++, kRows), 1);
      d.print_text(line, display::Ending::Continue);  // an end of line on row 24 would scroll
    }
    ++row;
  }
}

contract::ScreenView NoticeOverlay::over(contract::ScreenView game, const std::string& text) {
  std::memcpy(pixels_.data(), game.pixels, pixels_.size());
  // The brightest and the darkest colour of the game's palette, whatever it is.
  const auto& palette = *game.palette;
  int ink = 0, paper = 0;
  for (int i = 0; i < 16; ++i) {
    if (brightness(palette[i]) > brightness(palette[ink])) ink = i;
    if (brightness(palette[i]) < brightness(palette[paper])) paper = i;
  }
  const std::vector<std::string> lines = wrap(text);
  const int rows = static_cast<int>(lines.size());
  const int top = contract::kScreenHeight - (rows + 1) * kGlyphHeight;
  for (int y = top - kGlyphHeight / 2; y < contract::kScreenHeight; ++y) {
    std::memset(&pixels_[static_cast<std::size_t>(y) * contract::kScreenWidth], paper,
                contract::kScreenWidth);
  }
  for (int row = 0; row < rows; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row)];
    const int left = (contract::kScreenWidth - static_cast<int>(line.size()) * kGlyphWidth) / 2;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const display::Glyph& g = display::glyph(static_cast<unsigned char>(line[c]));
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        const int y = top + row * kGlyphHeight + gy;
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          if ((g[static_cast<std::size_t>(gy)] & (0x80 >> gx)) == 0) continue;
          const int x = left + static_cast<int>(c) * kGlyphWidth + gx;
          pixels_[static_cast<std::size_t>(y) * contract::kScreenWidth +
                  static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(ink);
        }
      }
    }
  }
  return {pixels_.data(), game.palette};
}

}  // namespace app

// The 80x25 text grid on the graphics screen: the text cursor, printing and
// the line ending with its scroll of rows 1 to 24.
#include <array>

#include "display/display.h"
#include "display/font.h"
#include "display/number_format.h"

namespace display {

namespace {

// Rows 1 to 24 scroll; row 25 lies below the region and never moves.
constexpr int kScrollBottomRow = 24;

using CellRow = std::array<std::uint8_t, kCellWidth>;

// For each glyph row, 0xFF for the pixels that take the ink (bit 7 is the
// leftmost) and 0 for the others: a cell row is then the ink masked, with no
// test per pixel.
constexpr std::array<CellRow, 256> kInkMasks = [] {
  std::array<CellRow, 256> masks{};
  for (unsigned bits = 0; bits < masks.size(); ++bits) {
    for (unsigned i = 0; i < kCellWidth; ++i) {
      if (bits & (0x80U >> i)) masks[bits][i] = 0xFF;
    }
  }
  return masks;
}();

}  // namespace

void Display::locate(int row, int column) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) {
    fail(kIllegalFunctionCall);
  }
  text_.row = row;
  text_.column = column;
}

void Display::draw_cell(unsigned char ch) {
  // Called for every character of the status line on every battle pass: a
  // cell lies wholly on the screen, so nothing is clipped.
  const Glyph& rows = glyph(ch);
  const std::uint8_t ink = foreground_;
  const long left = static_cast<long>(text_.column - 1) * kCellWidth;
  long y = static_cast<long>(text_.row - 1) * kCellHeight;
  for (std::uint8_t bits : rows) {
    const CellRow& mask = kInkMasks[bits];
    CellRow row;
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(ink & mask[i]);
    canvas_.put_row(left, y++, row.data(), kCellWidth);
  }
}

void Display::end_line() {
  text_.column = 1;
  if (text_.row > kScrollBottomRow) text_.row = kScrollBottomRow;
  if (text_.row < kScrollBottomRow) {
    ++text_.row;
    return;
  }
  canvas_.scroll_up(Span{0, kScrollBottomRow * kCellHeight - 1}, kCellHeight);
}

void Display::print_item(std::string_view text, Ending ending) {
  // A text that would run past column 80 starts a new line, unless it
  // already starts at column 1 (then it simply breaks at the edge).
  std::size_t room = static_cast<std::size_t>(kTextColumns + 1 - text_.column);
  if (!text.empty() && text.size() > room && text_.column > 1) end_line();
  for (char ch : text) {
    if (text_.column > kTextColumns) end_line();
    draw_cell(static_cast<unsigned char>(ch));
    ++text_.column;
  }
  if (ending == Ending::EndLine) end_line();
}

void Display::print_text(std::string_view text, Ending ending) {
  print_item(text, ending);
}

void Display::print_integer(std::int16_t value, Ending ending) {
  print_item(format_integer(value), ending);
}

void Display::print_number(double value, Ending ending) {
  print_item(format_number(value), ending);
}

}  // namespace display

// The 80x25 text grid on the graphics screen: the text cursor, printing and
// the line ending with its scroll of rows 1 to 24.
#include <cstring>

#include "display/display.h"
#include "display/font.h"
#include "display/number_format.h"

namespace display {

namespace {

constexpr std::size_t kRowBytes = static_cast<std::size_t>(kWidth) * kCellHeight;
// Rows 1 to 24 scroll; row 25 lies below the region and never moves.
constexpr int kScrollBottomRow = 24;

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
    for (int i = 0; i < kCellWidth; ++i) {
      set_pixel(left + i, y, (bits & (0x80u >> i)) ? ink : std::uint8_t{0});
    }
    ++y;
  }
}

void Display::end_line() {
  text_.column = 1;
  if (text_.row > kScrollBottomRow) text_.row = kScrollBottomRow;
  if (text_.row < kScrollBottomRow) {
    ++text_.row;
    return;
  }
  // The region moves up as one block; its last text row is blanked.
  std::uint8_t* top = pixels_.data();
  std::memmove(top, top + kRowBytes, (kScrollBottomRow - 1) * kRowBytes);
  fill_rect(Rect::sized(0, (kScrollBottomRow - 1) * kCellHeight, kWidth, kCellHeight), 0);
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

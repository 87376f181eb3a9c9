/*
 * Drives a display on the headless platform through its text calls and compares the result with
 * the font's glyphs and the expected cursor. Text rows and columns count from 1 and pixels from 0;
 * the fixture's helpers convert between them. Many tests paint a pattern, place the cursor with
 * locate, print, then check the written cells, their neighbours and the cursor. Together they pin
 * down when an item moves to the next row, when the screen scrolls and what text output leaves
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/display.h"
#include "display/font.h"
#include "tests/support/headless_display.h"

namespace display {
namespace {

class TextTest : public ::testing::Test {
 protected:
  // A picture in which nearly every pixel differs from its neighbours, so
  // that a wrong shift or a wrong extent shows.
  static std::uint8_t pattern(int x, int y) {
    // Modulo 16, a step right adds 7 and a step down adds 3. A shift by one text row of 14 pixels
    // adds 42, which is 10 modulo 16, so it shows too.
    return static_cast<std::uint8_t>((x * 7 + y * 3 + 1) % 16);
  }
  void paint_pattern() {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) d.plot(x, y, pattern(x, y));
    }
  }

  // Column 81 is a valid expectation: the row is full and the next non-empty item starts on the
  // row below.
  void expect_cursor(int row, int column) {
    EXPECT_EQ(d.text_cursor().row, row);
    EXPECT_EQ(d.text_cursor().column, column);
  }

  // The cell at (row, column) shows `ch` in colour `ink` on colour 0.
  ::testing::AssertionResult cell_shows(int row, int column, unsigned char ch,
                                        std::uint8_t ink = 15) {
    const Glyph& g = glyph(ch);
    for (int j = 0; j < kCellHeight; ++j) {
      for (int i = 0; i < kCellWidth; ++i) {
        int x = (column - 1) * kCellWidth + i;
        int y = (row - 1) * kCellHeight + j;
        // Bit 7 is the leftmost pixel. Clear bits must read as colour 0, so graphics left behind
        // inside the cell count as a failure.
        std::uint8_t want = (g[j] & (0x80 >> i)) ? ink : 0;
        std::uint8_t got = d.pixel(x, y);
        if (got != want) {
          return ::testing::AssertionFailure()
                 << "cell (" << row << "," << column << ") char " << int(ch) << ": pixel (" << x
                 << "," << y << ") got " << int(got) << " want " << int(want);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The cells from `column` on show `text`.
  ::testing::AssertionResult row_shows(int row, int column, const std::string& text,
                                       std::uint8_t ink = 15) {
    // Does not wrap: text running past column 80 would be looked up beyond the right edge, so
    // callers split it by row.
    for (std::size_t k = 0; k < text.size(); ++k) {
      auto r =
          cell_shows(row, column + static_cast<int>(k), static_cast<unsigned char>(text[k]), ink);
      if (!r) return r;
    }
    return ::testing::AssertionSuccess();
  }

  // Every pixel of the cell still has the pattern.
  ::testing::AssertionResult cell_untouched(int row, int column) {
    for (int j = 0; j < kCellHeight; ++j) {
      for (int i = 0; i < kCellWidth; ++i) {
        int x = (column - 1) * kCellWidth + i;
        int y = (row - 1) * kCellHeight + j;
        if (d.pixel(x, y) != pattern(x, y)) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << "," << y << ") got " << int(d.pixel(x, y)) << " want "
                 << int(pattern(x, y));
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  test_support::HeadlessDisplay machine;
  // Refers to the display held by machine, which must stay declared first because members are
  // initialised in declaration order.
  Display& d = machine.display();
};

// A glyph without set bits looks the same in any ink, so colour checks need to rule that out
// first.
bool has_ink(unsigned char ch) {
  for (std::uint8_t bits : glyph(ch)) {
    if (bits != 0) return true;
  }
  return false;
}

TEST_F(TextTest, NumberEndingInColumn80LeavesCursorPastTheEdge) {
  d.locate(23, 77);
  // The number takes four cells, sign blank and trailing blank included, and so fills columns 77
  // to 80.
  d.print_integer(10, Ending::Continue);
  EXPECT_TRUE(row_shows(23, 77, " 10 "));
  expect_cursor(23, 81);
  d.end_line();
  expect_cursor(24, 1);
}

TEST_F(TextTest, PrintEndingInColumn80ContinuesOnNextRow) {
  d.locate(5, 79);
  d.print_text("ab", Ending::Continue);
  expect_cursor(5, 81);
  d.print_text("", Ending::Continue);  // empty text always fits
  expect_cursor(5, 81);
  d.print_text("x", Ending::Continue);
  EXPECT_TRUE(row_shows(5, 79, "ab"));
  EXPECT_TRUE(cell_shows(6, 1, 'x'));
  expect_cursor(6, 2);
}

TEST_F(TextTest, ItemThatDoesNotFitStartsOnNextRow) {
  paint_pattern();
  d.locate(5, 78);
  // Four characters from column 78 would need column 81, so the whole item moves down instead of
  // being split.
  d.print_text("abcd", Ending::Continue);
  for (int column = 78; column <= 80; ++column) EXPECT_TRUE(cell_untouched(5, column));
  EXPECT_TRUE(row_shows(6, 1, "abcd"));
  expect_cursor(6, 5);
}

TEST_F(TextTest, ItemThatJustFitsStaysOnItsRow) {
  d.locate(5, 77);
  d.print_text("abcd", Ending::Continue);
  EXPECT_TRUE(row_shows(5, 77, "abcd"));
  expect_cursor(5, 81);
}

TEST_F(TextTest, LongTextFromColumn1BreaksAfter80Characters) {
  std::string text;
  // The codes run from 33 to 122 and then start over, with no blank among them, so a skipped cell
  // cannot pass for a space. Row 4 gets the last 20 characters.
  for (int k = 0; k < 100; ++k) text += static_cast<char>('!' + k % 90);
  d.locate(3, 1);
  d.print_text(text, Ending::Continue);
  EXPECT_TRUE(row_shows(3, 1, text.substr(0, 80)));
  EXPECT_TRUE(row_shows(4, 1, text.substr(80)));
  expect_cursor(4, 21);
}

TEST_F(TextTest, EndLineWithinRegionMovesDownOneRow) {
  paint_pattern();
  d.locate(7, 10);
  d.end_line();
  expect_cursor(8, 1);
  // A scroll would have brought pattern(0, 14) = 43 % 16 = 11 here in place of 1.
  EXPECT_EQ(d.pixels()[0], pattern(0, 0));  // no scroll
}

TEST_F(TextTest, EndLineAtBottomScrollsRows1To24AndKeepsRow25) {
  for (int start_row : {24, 25}) {
    SCOPED_TRACE("end of line on row " + std::to_string(start_row));
    // Painted afresh because the previous pass scrolled the picture.
    paint_pattern();
    d.locate(start_row, 40);
    d.end_line();
    expect_cursor(24, 1);
    int faults = 0;
    for (int y = 0; y < kHeight && faults < 5; ++y) {
      for (int x = 0; x < kWidth && faults < 5; ++x) {
        // Rows 1 to 23 (y 0 to 321) show what was one row lower, row 24 (y 322 to 335) is blank,
        // and row 25 keeps its pixels.
        std::uint8_t want = y < 322 ? pattern(x, y + 14) : y < 336 ? 0 : pattern(x, y);
        if (d.pixel(x, y) != want) {
          ADD_FAILURE() << "pixel (" << x << "," << y << ") got " << int(d.pixel(x, y)) << " want "
                        << int(want);
          ++faults;
        }
      }
    }
  }
}

TEST_F(TextTest, PrintingOnRow25ThenEndingTheLineScrollsTheRegion) {
  d.locate(25, 1);
  d.print_text("Z", Ending::EndLine);
  // The Z survives because row 25 lies outside the scrolled region.
  EXPECT_TRUE(cell_shows(25, 1, 'Z'));
  expect_cursor(24, 1);
}

TEST_F(TextTest, EmptyStringWithEndLineOnlyMovesToNextRow) {
  paint_pattern();
  d.locate(7, 10);
  Pixels before = d.pixels();
  d.print_text("", Ending::EndLine);
  EXPECT_TRUE(d.pixels() == before);
  expect_cursor(8, 1);
}

TEST_F(TextTest, PrintingOverGraphicsReplacesWholeCells) {
  ASSERT_TRUE(has_ink('A') && has_ink('#'));
  paint_pattern();
  d.set_colours(12, std::nullopt);
  d.locate(10, 5);
  d.print_text("A", Ending::Continue);
  d.set_colours(3, std::nullopt);  // the colour is read for every character
  d.print_text("#", Ending::Continue);
  EXPECT_TRUE(cell_shows(10, 5, 'A', 12));
  EXPECT_TRUE(cell_shows(10, 6, '#', 3));
  // The cells left and right of the pair, above the A and below the #.
  for (auto [row, column] : {std::pair{10, 4}, {10, 7}, {9, 5}, {11, 6}}) {
    EXPECT_TRUE(cell_untouched(row, column)) << "cell (" << row << "," << column << ")";
  }
}

TEST_F(TextTest, ReprintingShorterNumberLeavesOldTrailingBlank) {
  paint_pattern();
  d.locate(12, 1);
  d.print_integer(10, Ending::Continue);
  d.locate(12, 1);
  d.print_integer(9, Ending::Continue);
  EXPECT_TRUE(row_shows(12, 1, " 9  "));  // the fourth cell is the blank of " 10 "
  EXPECT_TRUE(cell_untouched(12, 5));
  expect_cursor(12, 4);
}

TEST_F(TextTest, NumbersPrintInTheirFormats) {
  d.locate(3, 1);
  d.print_number(0.05, Ending::Continue);
  d.print_number(3.0, Ending::Continue);
  d.print_integer(-7, Ending::EndLine);
  // The items take 5, 3 and 3 cells. A blank stands where a minus sign would go and another
  // follows the number; .05 has no leading zero and 3.0 no decimal point.
  EXPECT_TRUE(row_shows(3, 1, " .05  3 -7 "));
  expect_cursor(4, 1);
}

TEST_F(TextTest, LocateRefusesPositionsOffTheGrid) {
  d.locate(4, 9);
  const std::pair<int, int> bad[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, 5}, {5, 32767}};
  for (auto [row, column] : bad) {
    try {
      d.locate(row, column);
      ADD_FAILURE() << "locate(" << row << "," << column << ") was accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Illegal function call");
    }
    // A refused call must change neither coordinate; storing the valid row of (5, 32767) before
    // checking the column would show here.
    expect_cursor(4, 9);
  }
  d.locate(25, 80);
  expect_cursor(25, 80);
  d.locate(1, 1);
  expect_cursor(1, 1);
}

TEST_F(TextTest, TextLeavesGraphicsCursorAndDrawingColourAlone) {
  d.plot(100, 50, 4);
  // Differs from the plotted colour 4, so mixing up text and drawing colours would be noticed.
  d.set_colours(14, std::nullopt);
  const GraphicsCursor before = d.cursor();
  d.locate(24, 70);
  d.print_text("status line", Ending::Continue);  // breaks and scrolls
  d.print_number(1.5e20, Ending::EndLine);
  d.print_integer(10, Ending::Continue);
  d.end_line();
  EXPECT_EQ(d.cursor().x, before.x);
  EXPECT_EQ(d.cursor().y, before.y);
  EXPECT_EQ(d.cursor().sub_x, before.sub_x);
  EXPECT_EQ(d.cursor().sub_y, before.sub_y);
  EXPECT_EQ(d.drawing_colour(), 4);
  EXPECT_EQ(d.foreground(), 14);
}

}  // namespace
}  // namespace display

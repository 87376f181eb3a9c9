#pragma once
// The screen's pixels and the few writers through which every drawing
// operation changes them: a pixel, a row span, a column span, a rectangle,
// a row of given colours, an exclusive-or row and the scroll of a band of rows. What a writer is
// given lies on the screen; the operations clip before they call one.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "contract/platform.h"
#include "display/rect.h"

namespace display {

inline constexpr int kWidth = contract::kScreenWidth;
inline constexpr int kHeight = contract::kScreenHeight;

using Pixels = std::array<std::uint8_t, static_cast<std::size_t>(kWidth) * kHeight>;

class Canvas {
 public:
  static constexpr bool column_on_screen(long x) { return static_cast<unsigned long>(x) < kWidth; }
  static constexpr bool row_on_screen(long y) { return static_cast<unsigned long>(y) < kHeight; }
  static constexpr bool contains(long x, long y) { return column_on_screen(x) && row_on_screen(y); }

  const Pixels& pixels() const { return pixels_; }
  std::uint8_t at(long x, long y) const { return pixels_[offset(x, y)]; }
  // Row y from its first column, for the scans that read a row at a time.
  const std::uint8_t* row(long y) const { return pixels_.data() + offset(0, y); }

  void clear() { pixels_.fill(0); }
  void set_pixel(long x, long y, std::uint8_t colour) { pixels_[offset(x, y)] = colour; }
  void fill_row(long y, Span columns, std::uint8_t colour) {
    std::uint8_t* const from = span(columns.first, y);
    std::fill(from, from + columns.length(), colour);
  }
  // Row y from column x on gets the `width` colour numbers at `in`.
  void put_row(long x, long y, const std::uint8_t* in, long width) {
    std::copy(in, in + width, span(x, y));
  }
  void fill_column(long x, Span rows, std::uint8_t colour) {
    for (long y = rows.first; y <= rows.last; ++y) set_pixel(x, y, colour);
  }
  void fill_rect(Rect area, std::uint8_t colour);
  // Row y from column x on becomes itself XOR the `width` colour numbers at `in`.
  void xor_row(long x, long y, const std::uint8_t* in, long width) {
    std::uint8_t* const out = span(x, y);
    for (long i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(out[i] ^ (in[i] & 0x0F));
  }
  // The rows of `band` move up by `by` rows (by < band's length); the `by`
  // rows left at its bottom get colour 0.
  void scroll_up(Span band, long by);

 private:
  static std::size_t offset(long x, long y) {
    return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
  }
  // Where a span of row y from column x starts.
  std::uint8_t* span(long x, long y) { return pixels_.data() + offset(x, y); }

  Pixels pixels_{};
};

}  // namespace display

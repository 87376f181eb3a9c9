// The writers that do more than a loop: boxes and the scroll.
#include "display/canvas.h"

#include <cstring>

namespace display {

namespace {

// Short gaps between the rows of a wide box are kept here while the box is
// filled as one stretch.
constexpr long kMaxKeptGap = 64;

}  // namespace

// Many short fills cost far more than one long one, so a box whose rows are
// (nearly) whole is filled as one stretch from its first to its last pixel,
// with the few pixels between its rows put back afterwards.
void Canvas::fill_rect(Rect area, std::uint8_t colour) {
  const long gap = kWidth - area.width();
  const Span rows = area.rows;
  if (gap > kMaxKeptGap) {
    for (long y = rows.first; y <= rows.last; ++y) fill_row(y, area.columns, colour);
    return;
  }
  std::uint8_t* const first = pixels_.data() + offset(area.columns.first, rows.first);
  std::uint8_t* const last = pixels_.data() + offset(area.columns.last, rows.last);
  const auto stretch = static_cast<std::size_t>(last - first + 1);
  if (gap == 0 || rows.length() == 1) {
    std::memset(first, colour, stretch);
    return;
  }
  // The gap after each row but the last: right of the box, then left of it
  // on the next row.
  const long gap_from = area.columns.last + 1;
  std::array<std::uint8_t, static_cast<std::size_t>((kHeight - 1) * kMaxKeptGap)> kept;
  std::uint8_t* out = kept.data();
  for (long y = rows.first; y < rows.last; ++y) {
    const std::uint8_t* in = pixels_.data() + offset(gap_from, y);
    out = std::copy(in, in + gap, out);
  }
  std::memset(first, colour, stretch);
  const std::uint8_t* in = kept.data();
  for (long y = rows.first; y < rows.last; ++y) {
    std::copy(in, in + gap, pixels_.data() + offset(gap_from, y));
    in += gap;
  }
}

void Canvas::scroll_up(Span band, long by) {
  std::uint8_t* const top = pixels_.data() + offset(0, band.first);
  std::memmove(top, top + offset(0, by), offset(0, band.length() - by));
  fill_rect(Rect{{0, kWidth - 1}, {band.last - by + 1, band.last}}, 0);
}

}  // namespace display

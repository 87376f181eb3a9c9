#pragma once
// Inclusive ranges of columns or rows and rectangles made of two of them,
// as values: clipping is an intersection, "on the screen" a containment.

#include <algorithm>

#include "contract/platform.h"

namespace display {

// The columns or rows from `first` to `last`, both included; empty when
// last < first.
struct Span {
  long first = 0;
  long last = -1;

  // The range between a and b, whichever is smaller.
  static constexpr Span between(long a, long b) { return {std::min(a, b), std::max(a, b)}; }

  constexpr bool empty() const { return last < first; }
  constexpr long length() const { return empty() ? 0 : last - first + 1; }
  constexpr bool contains(long v) const { return v >= first && v <= last; }
  constexpr bool contains(Span s) const {
    return s.empty() || (contains(s.first) && contains(s.last));
  }
  constexpr Span intersected(Span s) const {
    return {std::max(first, s.first), std::min(last, s.last)};
  }
};

struct Rect {
  Span columns;
  Span rows;

  // The rectangle with corners (x1, y1) and (x2, y2), in any order.
  static constexpr Rect between(long x1, long y1, long x2, long y2) {
    return {Span::between(x1, x2), Span::between(y1, y2)};
  }
  // The rectangle of `width` by `height` pixels from (x, y).
  static constexpr Rect sized(long x, long y, long width, long height) {
    return {{x, x + width - 1}, {y, y + height - 1}};
  }

  constexpr bool empty() const { return columns.empty() || rows.empty(); }
  constexpr long width() const { return columns.length(); }
  constexpr long height() const { return rows.length(); }
  constexpr bool contains(long x, long y) const { return columns.contains(x) && rows.contains(y); }
  constexpr bool contains(Rect r) const {
    return columns.contains(r.columns) && rows.contains(r.rows);
  }
  constexpr Rect intersected(Rect r) const {
    return {columns.intersected(r.columns), rows.intersected(r.rows)};
  }
};

// The whole screen.
inline constexpr Rect kScreenRect{{0, contract::kScreenWidth - 1},
                                  {0, contract::kScreenHeight - 1}};

}  // namespace display

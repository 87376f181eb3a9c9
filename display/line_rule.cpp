// Lines: clipping to the screen and the quarter-pixel line rule.
#include "display/line_rule.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "display/display.h"

namespace display {

namespace line_rule {

namespace {

// A parameter along the line, num / den with den > 0.
struct Ratio {
  std::int64_t num;
  std::int64_t den;
};

bool less(Ratio a, Ratio b) {
  return a.num * b.den < b.num * a.den;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Narrows [low, high] to the parameters at which start + t * delta lies
// within 0..last; false when no parameter does.
bool narrow(std::int64_t start, std::int64_t delta, std::int64_t last, Ratio& low, Ratio& high) {
  if (delta == 0) return start >= 0 && start <= last;
  const Ratio enter = delta > 0 ? Ratio{-start, delta} : Ratio{start - last, -delta};
  const Ratio leave = delta > 0 ? Ratio{last - start, delta} : Ratio{start, -delta};
  if (less(low, enter)) low = enter;
  if (less(leave, high)) high = leave;
  return true;
}

// start + delta * t, rounded to the nearest integer, halves upwards.
std::int64_t at(std::int64_t start, std::int64_t delta, Ratio t) {
  const std::int64_t exact_num = start * t.den + delta * t.num;
  return floor_div(2 * exact_num + t.den, 2 * t.den);
}

}  // namespace

bool clip(Segment& s) {
  const std::int64_t dx = s.x2 - s.x1;
  const std::int64_t dy = s.y2 - s.y1;
  Ratio low{0, 1};
  Ratio high{1, 1};
  if (!narrow(s.x1, dx, kWidth - 1, low, high)) return false;
  if (!narrow(s.y1, dy, kHeight - 1, low, high)) return false;
  if (less(high, low)) return false;
  const Segment original = s;
  if (low.num != 0) {
    s.x1 = at(original.x1, dx, low);
    s.y1 = at(original.y1, dy, low);
  }
  if (high.num != high.den) {
    s.x2 = at(original.x1, dx, high);
    s.y2 = at(original.y1, dy, high);
  }
  return true;
}

}  // namespace line_rule

void Display::draw_line(long x1, long y1, long x2, long y2, std::uint8_t colour) {
  // The callers pass 16-bit coordinates; the products of the clipping need
  // them well inside 32 bits.
  assert(std::max({std::labs(x1), std::labs(y1), std::labs(x2), std::labs(y2)}) < (1L << 24));
  line_rule::Segment s{x1, y1, x2, y2};
  if (!line_rule::clip(s)) return;
  if (s.x1 > s.x2) {
    std::swap(s.x1, s.x2);
    std::swap(s.y1, s.y2);
  }
  if (s.y1 == s.y2) {
    canvas_.fill_row(s.y1, Span::between(s.x1, s.x2), colour);
    return;
  }
  if (s.x1 == s.x2) {
    canvas_.fill_column(s.x1, Span::between(s.y1, s.y2), colour);
    return;
  }

  // The minor coordinate steps on once the exact line lies a quarter pixel
  // beyond the current one: the step index j (or i) is
  // floor((4 * k * minor + 3 * major) / (4 * major)), kept here as a running
  // remainder `acc` of that fraction.
  const std::int64_t dx = s.x2 - s.x1;
  const std::int64_t m = s.y2 > s.y1 ? s.y2 - s.y1 : s.y1 - s.y2;
  const std::int64_t sy = s.y2 > s.y1 ? 1 : -1;
  std::int64_t x = s.x1;
  std::int64_t y = s.y1;
  if (m < dx) {
    std::int64_t acc = 3 * dx;
    for (std::int64_t k = 0; k <= dx; ++k, ++x) {
      canvas_.set_pixel(x, y, colour);
      acc += 4 * m;
      if (acc >= 4 * dx) {
        acc -= 4 * dx;
        y += sy;
      }
    }
  } else {
    std::int64_t acc = 3 * m;
    for (std::int64_t k = 0; k <= m; ++k, y += sy) {
      canvas_.set_pixel(x, y, colour);
      acc += 4 * dx;
      if (acc >= 4 * m) {
        acc -= 4 * m;
        ++x;
      }
    }
  }
}

}  // namespace display

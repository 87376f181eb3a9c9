// The ellipse outline: a midpoint circle with one axis scaled by the aspect.
#include <cmath>
#include <cstdint>

#include "display/display.h"
#include "display/numeric.h"

namespace display {

namespace {

// The default aspect, 187/256: the screen's pixels are taller than wide.
constexpr std::int64_t kDefaultAspectFactor = 187;

}  // namespace

void Display::ellipse(int cx, int cy, float radius, std::optional<int> colour,
                      std::optional<float> aspect) {
  require_graphics();
  const std::int16_t x0 = coordinate(cx);
  const std::int16_t y0 = coordinate(cy);
  const std::uint8_t c = colour_argument(colour);

  // A negative radius is refused even when it would round to 0.
  if (std::isnan(radius) || radius < 0.0F) fail(kIllegalFunctionCall);
  const double rounded = round_half_even(static_cast<double>(radius));
  if (rounded >= 32768.0) fail(kOverflow);
  const auto r = static_cast<std::int64_t>(rounded);

  // f / 256 scales the vertical axis (flat) or the horizontal one (tall).
  std::int64_t f = kDefaultAspectFactor;
  bool tall = false;
  if (aspect) {
    const double a = static_cast<double>(*aspect);
    if (std::isnan(a) || a < 0.0) fail(kIllegalFunctionCall);
    if (a <= 1.0) {
      f = static_cast<std::int64_t>(round_half_even(256.0 * a));
    } else {
      f = static_cast<std::int64_t>(round_half_even(256.0 / a));
      tall = true;
    }
  }

  select_colour(c);
  set_cursor(x0, y0);

  const auto sc = [f](std::int64_t v) { return (f * v + 128) / 256; };
  // The four points mirrored about the centre: two columns by two rows, each
  // looked up once.
  Canvas& canvas = canvas_;
  const auto put_four = [&canvas, c, x0, y0](long dx, long dy) {
    const long right = x0 + dx;
    const long left = x0 - dx;
    const bool right_on = Canvas::column_on_screen(right);
    const bool left_on = Canvas::column_on_screen(left);
    for (const long row : {y0 + dy, y0 - dy}) {
      if (!Canvas::row_on_screen(row)) continue;
      if (right_on) canvas.set_pixel(right, row, c);
      if (left_on) canvas.set_pixel(left, row, c);
    }
  };

  std::int64_t x = 0;
  std::int64_t y = r;
  std::int64_t d = 1 - r;
  for (;;) {
    if (tall) {
      put_four(sc(y), x);
      put_four(sc(x), y);
    } else {
      put_four(x, sc(y));
      put_four(y, sc(x));
    }
    if (x >= y) break;
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
}

}  // namespace display

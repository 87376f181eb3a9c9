// The graphics screen: mode switch, colours, clear, point, line and box,
// image capture and exclusive-or put.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "display/display.h"
#include "display/palette.h"

namespace display {

namespace {

// Clamps the inclusive range between a and b (either order) to 0..limit-1;
// false when nothing of it is left.
bool clamp_span(long a, long b, long limit, long& low, long& high) {
  low = std::max(std::min(a, b), 0L);
  high = std::min(std::max(a, b), limit - 1);
  return low <= high;
}

// Short gaps between the rows of a wide box are kept here while the box is
// filled as one stretch.
constexpr long kMaxKeptGap = 64;

// Fills the box left..right by top..bottom, all on the screen. Many short
// fills cost far more than one long one, so a box whose rows are (nearly)
// whole is filled as one stretch from its first to its last pixel, with the
// few pixels between its rows put back afterwards.
void fill_box(std::uint8_t* base, long left, long top, long right, long bottom, std::uint8_t c) {
  const long width = right - left + 1;
  const long gap = kWidth - width;
  std::uint8_t* const first = base + top * kWidth + left;
  const auto stretch = static_cast<std::size_t>((bottom - top) * kWidth + width);
  if (gap == 0 || top == bottom) {
    std::memset(first, c, stretch);
    return;
  }
  if (gap > kMaxKeptGap) {
    for (long row = top; row <= bottom; ++row) {
      std::memset(base + row * kWidth + left, c, static_cast<std::size_t>(width));
    }
    return;
  }
  std::array<std::uint8_t, static_cast<std::size_t>((kHeight - 1) * kMaxKeptGap)> kept;
  std::uint8_t* out = kept.data();
  for (long row = top; row < bottom; ++row) {
    const std::uint8_t* in = base + row * kWidth + right + 1;
    for (long i = 0; i < gap; ++i) *out++ = in[i];
  }
  std::memset(first, c, stretch);
  const std::uint8_t* in = kept.data();
  for (long row = top; row < bottom; ++row) {
    std::uint8_t* back = base + row * kWidth + right + 1;
    for (long i = 0; i < gap; ++i) back[i] = *in++;
  }
}

}  // namespace

void Display::switch_to_graphics() {
  if (active_) return;
  active_ = true;
  reset_state_for_clear();
  palette_ = kStartPalette;
  foreground_ = 15;
  drawing_colour_ = 15;
}

void Display::set_colours(std::optional<int> foreground, std::optional<int> background) {
  // Taken in order: a good foreground stays set when the background is refused.
  if (foreground) {
    if (*foreground < 0 || *foreground > 15) fail(kIllegalFunctionCall);
    foreground_ = static_cast<std::uint8_t>(*foreground);
  }
  if (background) {
    if (*background < 0 || *background > 63) fail(kIllegalFunctionCall);
    palette_[0] = static_cast<std::uint8_t>(*background);
  }
}

void Display::clear() {
  require_graphics();
  reset_state_for_clear();
  select_colour(foreground_);
}

void Display::plot(int x, int y, std::optional<int> colour) {
  require_graphics();
  const std::int16_t px = coordinate(x);
  const std::int16_t py = coordinate(y);
  const std::uint8_t c = colour_argument(colour);
  select_colour(c);
  set_cursor(px, py);
  if (on_screen(px, py)) set_pixel(px, py, c);
}

void Display::line(int x1, int y1, int x2, int y2, std::optional<int> colour, Shape shape) {
  require_graphics();
  const long ax = coordinate(x1);
  const long ay = coordinate(y1);
  const std::int16_t bx = coordinate(x2);
  const std::int16_t by = coordinate(y2);
  const std::uint8_t c = colour_argument(colour);
  if (shape != Shape::Line && shape != Shape::Outline && shape != Shape::FilledBox) {
    fail(kIllegalFunctionCall);
  }
  select_colour(c);
  set_cursor(bx, by);

  switch (shape) {
    case Shape::Line: draw_line(ax, ay, bx, by, c); return;
    case Shape::Outline:
      draw_line(ax, by, bx, by, c);
      draw_line(ax, ay, bx, ay, c);
      draw_line(bx, ay, bx, by, c);
      draw_line(ax, ay, ax, by, c);
      return;
    case Shape::FilledBox: {
      long left = 0;
      long right = 0;
      long top = 0;
      long bottom = 0;
      if (!clamp_span(ax, bx, kWidth, left, right) || !clamp_span(ay, by, kHeight, top, bottom)) {
        return;
      }
      fill_box(pixels_.data(), left, top, right, bottom, c);
      return;
    }
  }
}

Image Display::capture(int x1, int y1, int x2, int y2) {
  require_graphics();
  const std::int16_t ax = coordinate(x1);
  const std::int16_t ay = coordinate(y1);
  const std::int16_t bx = coordinate(x2);
  const std::int16_t by = coordinate(y2);
  // The cursor moves to the second corner also when the capture is refused.
  set_cursor(bx, by);
  if (!on_screen(ax, ay) || !on_screen(bx, by)) fail(kIllegalFunctionCall);

  Image image;
  const int left = std::min<int>(ax, bx);
  const int top = std::min<int>(ay, by);
  image.width = std::max<int>(ax, bx) - left + 1;
  image.height = std::max<int>(ay, by) - top + 1;
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  auto out = image.pixels.begin();
  for (int j = 0; j < image.height; ++j) {
    const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(top + j) * kWidth + left;
    out = std::copy(row, row + image.width, out);
  }
  return image;
}

void Display::xor_put(int x, int y, const Image& image) {
  require_graphics();
  const std::int16_t px = coordinate(x);
  const std::int16_t py = coordinate(y);
  // The cursor moves to the point also when the put is refused.
  set_cursor(px, py);
  // An image that is not a whole rectangle of pixels cannot be put.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    fail(kIllegalFunctionCall);
  }
  const long far_x = static_cast<long>(px) + image.width - 1;
  const long far_y = static_cast<long>(py) + image.height - 1;
  if (!on_screen(px, py) || !on_screen(far_x, far_y)) fail(kIllegalFunctionCall);

  const std::uint8_t* in = image.pixels.data();
  for (int j = 0; j < image.height; ++j) {
    std::uint8_t* const row = pixels_.data() + static_cast<std::ptrdiff_t>(py + j) * kWidth + px;
    for (int i = 0; i < image.width; ++i) {
      row[i] = static_cast<std::uint8_t>(row[i] ^ (in[i] & 0x0F));
    }
    in += image.width;
  }
  // The put is where a window gets the chance to show a beam before it is
  // erased again.
  platform_.poll(platform::Moment::Put, *this, view());
}

}  // namespace display

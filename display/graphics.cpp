// The graphics screen: mode switch, colours, clear, point, line and box,
// image capture and exclusive-or put.
#include <algorithm>
#include <cstdint>

#include "display/display.h"
#include "display/palette.h"

namespace display {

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
  if (on_screen(px, py)) canvas_.set_pixel(px, py, c);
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
      const Rect box = Rect::between(ax, ay, bx, by).intersected(kScreenRect);
      if (!box.empty()) canvas_.fill_rect(box, c);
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
  const Rect area = Rect::between(ax, ay, bx, by);
  if (!kScreenRect.contains(area)) fail(kIllegalFunctionCall);

  Image image;
  image.width = static_cast<int>(area.width());
  image.height = static_cast<int>(area.height());
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  auto out = image.pixels.begin();
  for (long y = area.rows.first; y <= area.rows.last; ++y) {
    const std::uint8_t* const row = canvas_.row(y) + area.columns.first;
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
  const Rect area = Rect::sized(px, py, image.width, image.height);
  if (!kScreenRect.contains(area)) fail(kIllegalFunctionCall);

  const std::uint8_t* in = image.pixels.data();
  for (long y = area.rows.first; y <= area.rows.last; ++y) {
    canvas_.xor_row(px, y, in, image.width);
    in += image.width;
  }
  // The put is where a window gets the chance to show a beam before it is
  // erased again.
  platform_.poll(contract::Moment::Put, *this, view());
}

}  // namespace display

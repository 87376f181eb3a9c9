#pragma once
// Clipping of a line to the screen, shared by the line drawing and its tests.

#include <cstdint>

namespace display::line_rule {

struct Segment {
  std::int64_t x1;
  std::int64_t y1;
  std::int64_t x2;
  std::int64_t y2;
};

// Moves each end that lies off the screen along the line to the screen edge
// where the line enters, the other coordinate rounded to the nearest whole
// pixel (halves upwards). False, with `s` unchanged, when the line does not
// cross the screen. Coordinates must lie within +-2^24.
bool clip(Segment& s);

}  // namespace display::line_rule

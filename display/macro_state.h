#pragma once
// What the pen-command interpreter keeps from one macro string to the next.

#include <cstdint>

namespace display {

// A rotated move by (dx, dy) steps the pen by
//   dx * cosine + dy * x_per_dy  across and  dy * cosine + dx * y_per_dx  down,
// all in single precision as they were computed once for the angle t.
struct MacroState {
  std::uint8_t scale = 0;  // 0: no scaling; otherwise lengths times scale/4
  bool rotated = false;    // false: no rotation set
  float cosine = 1.0F;     // cos t
  float y_per_dx = 0.0F;   // -sin t * K: a horizontal distance turned vertical shrinks by K
  float x_per_dy = 0.0F;   // sin t / K: a vertical distance turned horizontal grows by 1/K
};

}  // namespace display

#pragma once
// What the pen-command interpreter keeps from one macro string to the next.

#include <cstdint>

namespace display {

struct MacroState {
  std::uint8_t scale = 0;  // 0: no scaling; otherwise lengths times scale/4
  bool rotated = false;    // false: no rotation set
  float c = 1.0F;          // rotation coefficients, single precision
  float u = 0.0F;
  float v = 0.0F;
};

}  // namespace display

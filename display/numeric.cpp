#include "display/numeric.h"

#include <cmath>

#include "display/errors.h"

namespace display {

double floor_value(double value) {
  return std::floor(value);
}

std::int16_t to_integer(double value) {
  double rounded = std::nearbyint(value);  // the default mode rounds halves to even
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) fail(kOverflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace display

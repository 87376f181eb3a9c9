/*
 * Rounds doubles by floor and remainder, and range-checks the result before narrowing to 16 bits.
 */
#include "display/numeric.h"

#include <cmath>

#include "display/errors.h"

namespace display {

double floor_value(double value) {
  return std::floor(value);
}

double round_half_even(double value) {
  const double below = std::floor(value);
  const double rest = value - below;
  if (rest < 0.5) return below;
  if (rest > 0.5) return below + 1.0;
  // A tie: 2.5 gives 2, 3.5 gives 4.
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::int16_t to_integer(double value) {
  const double rounded = round_half_even(value);
  // Negated so that NaN, which fails both comparisons, is refused too.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) fail(kOverflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace display

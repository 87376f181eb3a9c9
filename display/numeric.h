#pragma once
// The numeric conversions that turn random fractions into coordinates, and
// the one rounding rule of the layer.

#include <cstdint>

namespace display {

// Largest whole number not greater than `value`.
double floor_value(double value);

// Nearest whole number, halves to the even neighbour, whatever the
// floating-point rounding mode. NaN stays NaN, infinities stay as they are.
double round_half_even(double value);

// round_half_even as a 16-bit integer. Outside -32768..32767 the conversion
// is refused with "Overflow".
std::int16_t to_integer(double value);

}  // namespace display

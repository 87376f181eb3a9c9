#pragma once
// The numeric conversions that turn random fractions into coordinates.

#include <cstdint>

namespace display {

// Largest whole number not greater than `value`.
double floor_value(double value);

// Nearest integer, halves to the even neighbour. Outside -32768..32767 the
// conversion is refused with "Overflow".
std::int16_t to_integer(double value);

}  // namespace display

#pragma once
// The printed forms of numbers: a sign character (blank or "-"), the digits
// and one trailing blank.

#include <cstdint>
#include <string>

namespace display {

// 10 -> " 10 ", -7 -> "-7 ".
std::string format_integer(std::int16_t value);

// Double precision: whole numbers like integers, otherwise 16 significant
// digits in positional form (".05") or exponent form ("1.5D+20").
std::string format_number(double value);

}  // namespace display

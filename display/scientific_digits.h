#pragma once
// The 16 significant digits of a double in scientific notation,
// "d.ddddddddddddddde+XX", correctly rounded: what the number format is built
// from. Two ways of making them, since not every standard library has
// std::to_chars for doubles (the browser build's has not); the native build
// has both and checks that they agree.

#include <string>
#include <version>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define MURGOLAX_HAS_DOUBLE_TO_CHARS 1
#else
#define MURGOLAX_HAS_DOUBLE_TO_CHARS 0
#endif

namespace display {

// For a finite value > 0. The way the build has, to_chars where there is one.
std::string scientific_digits(double magnitude);

// The C library's printf with "%.*e".
std::string scientific_by_printf(double magnitude);

#if MURGOLAX_HAS_DOUBLE_TO_CHARS
std::string scientific_by_to_chars(double magnitude);
#endif

}  // namespace display

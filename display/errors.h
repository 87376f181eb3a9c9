#pragma once
// The errors with which the display layer refuses a call.

#include <stdexcept>
#include <string>

namespace display {

// The error's text is exactly one of the names below.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kOutOfMemory = "Out of memory";

[[noreturn]] inline void fail(const char* name) {
  throw Error(name);
}

// Thrown by Display::end_program() once the display has been handed back;
// the executable's main() catches it and exits with `status`.
struct ProgramEnd {
  int status = 0;
};

}  // namespace display

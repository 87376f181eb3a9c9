#pragma once
// The program's single pseudo-random sequence: a 24-bit linear congruential
// generator that starts from the same state on every run.

#include <cstdint>

namespace display {

class RandomSequence {
 public:
  static constexpr std::uint32_t kStart = 0x050000;
  static constexpr std::uint32_t kMultiplier = 0xFD43FD;
  static constexpr std::uint32_t kIncrement = 0xC39EC3;
  static constexpr std::uint32_t kMask = 0xFFFFFF;

  // Advances one step and returns state / 2^24, exact in single precision.
  float next();
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kStart;
};

}  // namespace display

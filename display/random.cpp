#include "display/random.h"

#include <cstdint>

namespace display {

float RandomSequence::next() {
  // Exact in 64 bits: the product stays below 2^48.
  std::uint64_t x = static_cast<std::uint64_t>(state_) * kMultiplier + kIncrement;
  state_ = static_cast<std::uint32_t>(x & kMask);
  return static_cast<float>(state_) / 16777216.0F;
}

}  // namespace display

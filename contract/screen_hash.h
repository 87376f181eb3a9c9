#pragma once
// A multiply-xor hash of the screen's colour numbers, a word at a time: tells
// frames apart. The window's timing trace gives it for every frame shown, so
// a test can match a shown frame with a screen computed elsewhere.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contract/platform.h"

namespace platform {

inline std::uint64_t screen_hash(const std::uint8_t* pixels) {
  constexpr std::size_t kBytes = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i + 8 <= kBytes; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels + i, sizeof word);
    hash = (hash ^ word) * 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace platform

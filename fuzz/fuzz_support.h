#pragma once
// Shared by the fuzz targets: the display they run on, a reader of fuzz
// bytes, and the checks every target makes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "display/palette.h"
#include "tests/support/headless_display.h"

// clang alone knows "coverage" here; the display tests build this header
// with g++ too.
#if defined(__clang__)
#define MURGOLAX_UNINSTRUMENTED \
  [[gnu::noinline]] __attribute__((no_sanitize("coverage", "address", "undefined")))
#else
#define MURGOLAX_UNINSTRUMENTED [[gnu::noinline]]
#endif

namespace fuzz {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
  std::int16_t int16() {
    auto lo = static_cast<std::uint16_t>(byte());
    auto hi = static_cast<std::uint16_t>(byte());
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  // A value in [lo, hi] from two bytes.
  int range(int lo, int hi) {
    auto raw = static_cast<unsigned>(static_cast<std::uint16_t>(int16()));
    return lo + static_cast<int>(raw % static_cast<unsigned>(hi - lo + 1));
  }
  std::string_view rest() {
    std::string_view s(reinterpret_cast<const char*>(data_ + pos_), empty() ? 0 : size_ - pos_);
    pos_ = size_;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The display every input of a target runs on: one for the whole run, made
// again a fresh display switched to graphics before each input.
inline display::Display& fresh_display() {
  static test_support::HeadlessDisplay machine;
  machine.reset();
  return machine.display();
}

// Only the layer's three named errors may come out of an operation.
inline void check_error(const display::Error& e) {
  std::string_view what = e.what();
  if (what != display::kIllegalFunctionCall && what != display::kOverflow &&
      what != display::kOutOfMemory) {
    std::abort();
  }
}

// True when every pixel is a colour number (0..15): the bits above the low
// four of every byte, gathered over the screen a word at a time. Kept out of
// the coverage instrumentation (and so never inlined into code that has it):
// its loop holds nothing for the fuzzer to learn, and a traced comparison per
// pixel cost more than the operations being fuzzed. Nor does it need the
// sanitizers: it reads only the screen array, in bounds.
MURGOLAX_UNINSTRUMENTED inline bool all_colour_numbers(const display::Pixels& pixels) {
  static_assert(sizeof(display::Pixels) % sizeof(std::uint64_t) == 0);
  const std::uint8_t* const first = pixels.data();
  std::uint64_t high = 0;
  for (std::size_t i = 0; i < sizeof(display::Pixels); i += sizeof high) {
    std::uint64_t word = 0;
    std::memcpy(&word, first + i, sizeof word);
    high |= word;
  }
  return (high & 0xF0F0F0F0F0F0F0F0ULL) == 0;
}

// The palette keeps its fixed entries, the colour states are colour numbers
// and the text cursor stays on the grid.
inline void check_state(const display::Display& d) {
  for (int i = 1; i < 16; ++i) {
    if (d.palette()[static_cast<std::size_t>(i)] !=
        display::kStartPalette[static_cast<std::size_t>(i)])
      std::abort();
  }
  if (d.drawing_colour() > 15 || d.foreground() > 15) std::abort();
  const auto& t = d.text_cursor();
  if (t.row < 1 || t.row > 25 || t.column < 1 || t.column > 81) std::abort();
}

// All of check_state, and every pixel a colour number.
inline void check_screen(const display::Display& d) {
  check_state(d);
  if (!all_colour_numbers(d.pixels())) std::abort();
}

}  // namespace fuzz

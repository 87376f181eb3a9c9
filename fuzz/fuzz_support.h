#pragma once
// Shared by the fuzz targets: a display on the headless platform, a reader
// of fuzz bytes, and the checks every target makes after each operation.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "display/display.h"
#include "display/palette.h"
#include "platform/headless.h"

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

// A display on the headless platform, switched to the graphics screen.
struct Machine {
  platform::HeadlessPlatform platform;
  display::Display display{platform};
  Machine() { display.switch_to_graphics(); }
};

// Only the layer's three named errors may come out of an operation.
inline void check_error(const display::Error& e) {
  std::string_view what = e.what();
  if (what != display::kIllegalFunctionCall && what != display::kOverflow &&
      what != display::kOutOfMemory) {
    std::abort();
  }
}

// Every pixel stays a colour number; the palette keeps its fixed entries.
inline void check_screen(const display::Display& d) {
  for (std::uint8_t p : d.pixels()) {
    if (p > 15) std::abort();
  }
  for (int i = 1; i < 16; ++i) {
    if (d.palette()[static_cast<std::size_t>(i)] !=
        display::kStartPalette[static_cast<std::size_t>(i)])
      std::abort();
  }
  if (d.drawing_colour() > 15 || d.foreground() > 15) std::abort();
  const auto& t = d.text_cursor();
  if (t.row < 1 || t.row > 25 || t.column < 1 || t.column > 81) std::abort();
}

}  // namespace fuzz

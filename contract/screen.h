#pragma once
// The screen as the display layer shows it to a machine, and what everyone
// who shows, stores or compares it shares: its colours, the area in which
// two screens differ, how long a put is held, and one hash of it.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace contract {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr std::size_t kScreenPixels = std::size_t{kScreenWidth} * kScreenHeight;

// A read-only look at the screen: one colour number (0..15) per pixel, row by
// row, and the 16 palette values they are shown through.
struct ScreenView {
  const std::uint8_t* pixels;
  const std::array<std::uint8_t, 16>* palette;
};

// 0xRRGGBB for a palette value: an EGA colour value 0..63 (only its low 6
// bits count), bits 0-2 adding blue, green and red at two thirds of full
// intensity, bits 3-5 at one third.
constexpr std::uint32_t ega_rgb(std::uint8_t value) {
  auto level = [value](int strong_bit, int weak_bit) -> std::uint32_t {
    return ((value >> strong_bit) & 1U) * 0xAAU + ((value >> weak_bit) & 1U) * 0x55U;
  };
  return (level(2, 5) << 16) | (level(1, 4) << 8) | level(0, 3);
}

// 0xRRGGBB of each colour number shown through `palette`.
constexpr std::array<std::uint32_t, 16> palette_rgb(const std::array<std::uint8_t, 16>& palette) {
  std::array<std::uint32_t, 16> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = ega_rgb(palette[i]);
  return rgb;
}

// A copy of the screen: colour numbers and the palette they show through.
struct ScreenCopy {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenPixels);
  std::array<std::uint8_t, 16> palette{};

  void copy(ScreenView screen) {
    std::memcpy(pixels.data(), screen.pixels, pixels.size());
    palette = *screen.palette;
  }
  bool same_as(ScreenView screen) const {
    return palette == *screen.palette &&
           std::memcmp(pixels.data(), screen.pixels, pixels.size()) == 0;
  }
  ScreenView view() const { return ScreenView{pixels.data(), &palette}; }
};

// A rectangle of the screen: columns [left, right), rows [top, bottom).
struct ScreenArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return right <= left; }
  bool operator==(const ScreenArea&) const = default;
};

// Where the colour numbers of `now` differ from those of `was` (both whole
// screens): calls on_row(y, left, right) for each row that differs, top to
// bottom, with its first differing pixel and one past its last, and returns
// the rectangle around them (empty when the two are the same). The row is
// compared before on_row is called, so on_row may copy it into `was`.
template <typename OnRow>
ScreenArea changed_area(const std::uint8_t* was, const std::uint8_t* now, OnRow on_row) {
  ScreenArea area{kScreenWidth, -1, 0, -1};
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
    const std::uint8_t* a = was + at;
    const std::uint8_t* b = now + at;
    if (std::memcmp(a, b, kScreenWidth) == 0) continue;
    int left = 0;
    while (a[left] == b[left]) ++left;
    int right = kScreenWidth;
    while (a[right - 1] == b[right - 1]) --right;
    on_row(y, left, right);
    if (area.top < 0) area.top = y;
    area.bottom = y + 1;
    area.left = left < area.left ? left : area.left;
    area.right = right > area.right ? right : area.right;
  }
  if (area.top < 0) return {};
  return area;
}

inline ScreenArea changed_area(const std::uint8_t* was, const std::uint8_t* now) {
  return changed_area(was, now, [](int, int, int) {});
}

// The real time one exclusive-or put is held where a person sees the
// screen: a picture drawn by a run of puts (a beam) is seen growing over
// several frames instead of appearing at once.
inline constexpr std::chrono::nanoseconds kPutTime{2'500'000};

// A hash of the picture, every pixel and the palette (FNV-1a, 64 bits): equal
// screens give equal hashes on every machine. Online play checks the two
// sides' screens with it, the game's fingerprint is made of it, and the
// window's timing trace names each frame by it.
inline std::uint64_t screen_hash(ScreenView screen) {
  std::uint64_t h = 14695981039346656037ULL;
  auto mix = [&h](std::uint8_t b) {
    h ^= b;
    h *= 1099511628211ULL;
  };
  for (std::size_t i = 0; i < kScreenPixels; ++i) mix(screen.pixels[i]);
  for (std::uint8_t v : *screen.palette) mix(v);
  return h;
}

}  // namespace contract

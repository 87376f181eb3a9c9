#include "backends/sdl/sdl_scaler.h"

#include <algorithm>
#include <cstring>

namespace backends::sdl {

namespace {

// p + (q - p) * w / 256 on each of the three colour channels.
inline std::uint32_t blend(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
  // The weights add up to 256, so a channel peaks at 255 * 256 and never carries into its
  // neighbour; red and blue can therefore share one multiplication.
  const std::uint32_t v = 256U - w;
  const std::uint32_t rb = (((p & 0x00FF00FFU) * v + (q & 0x00FF00FFU) * w) >> 8) & 0x00FF00FFU;
  const std::uint32_t g = (((p & 0x0000FF00U) * v + (q & 0x0000FF00U) * w) >> 8) & 0x0000FF00U;
  return rb | g;
}

}  // namespace

std::vector<SharpBilinear::Tap> SharpBilinear::taps(int source, int out, int multiple) {
  std::vector<Tap> result(static_cast<std::size_t>(std::max(out, 0)));
  const long long inner = static_cast<long long>(source) * multiple;  // the nearest-neighbour stage
  const long long den = 2LL * out;
  for (int o = 0; o < out; ++o) {
    // The sample position in the inner picture, texel centres on halves:
    // p = (o + 1/2) * inner / out - 1/2 = num / den.
    const long long num = (2LL * o + 1) * inner - out;
    Tap& tap = result[static_cast<std::size_t>(o)];
    if (num <= 0) continue;  // clamped to the first pixel
    long long i0 = num / den;
    const long long frac = num % den;
    if (i0 >= inner - 1) i0 = inner - 1;
    const long long i1 = std::min(i0 + 1, inner - 1);
    tap.first = static_cast<int>(i0 / multiple);
    tap.second = static_cast<int>(i1 / multiple);
    // Both samples inside one source pixel need no blending. With source 2, multiple 2 and out 6,
    // output 1 falls within pixel 0, while output 2 has num 14 and den 12, giving pixels 0 and 1
    // with weight 43.
    if (tap.second != tap.first) {
      tap.weight = static_cast<std::uint32_t>((frac * 256 + den / 2) / den);
    }
    // A second pixel without weight would make affected() report output that does not depend on
    // it.
    if (tap.weight == 0) tap.second = tap.first;
  }
  return result;
}

void SharpBilinear::configure(int source_w, int source_h, int out_w, int out_h, int multiple_x,
                              int multiple_y) {
  source_w_ = source_w;
  columns_ = taps(source_w, out_w, std::max(multiple_x, 1));
  rows_ = taps(source_h, out_h, std::max(multiple_y, 1));
}

void SharpBilinear::span(const std::vector<Tap>& taps, int lo, int hi, int& out_lo, int& out_hi) {
  // These values give a width of zero when nothing matches. Source positions never decrease along
  // the table, so the first and last match bound the whole run.
  out_lo = -1;
  out_hi = -2;
  for (int o = 0; o < static_cast<int>(taps.size()); ++o) {
    const Tap& t = taps[static_cast<std::size_t>(o)];
    const bool touches = (t.first >= lo && t.first <= hi) || (t.second >= lo && t.second <= hi);
    if (!touches) continue;
    if (out_lo < 0) out_lo = o;
    out_hi = o;
  }
}

PixelRect SharpBilinear::affected(PixelRect changed) const {
  if (changed.empty()) return {};
  int x0 = 0;
  int x1 = 0;
  int y0 = 0;
  int y1 = 0;
  span(columns_, changed.x, changed.x + changed.w - 1, x0, x1);
  span(rows_, changed.y, changed.y + changed.h - 1, y0, y1);
  // When shrinking, a source pixel may be sampled by no output at all.
  if (x0 < 0 || y0 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void SharpBilinear::scale(const std::uint32_t* source, PixelRect out_rect, std::uint8_t* dest,
                          int dest_pitch, int origin_x, int origin_y) const {
  const int x_end = std::min(out_rect.x + out_rect.w, out_width());
  const int y_end = std::min(out_rect.y + out_rect.h, out_height());
  const int x_begin = std::max(out_rect.x, 0);
  for (int oy = std::max(out_rect.y, 0); oy < y_end; ++oy) {
    const Tap& r = rows_[static_cast<std::size_t>(oy)];
    const std::uint32_t* s0 = source + static_cast<std::ptrdiff_t>(r.first) * source_w_;
    const std::uint32_t* s1 = source + static_cast<std::ptrdiff_t>(r.second) * source_w_;
    // The pitch is in bytes, so the row offset is applied before the cast.
    auto* out = reinterpret_cast<std::uint32_t*>(dest + static_cast<std::ptrdiff_t>(oy - origin_y) *
                                                            dest_pitch);
    for (int ox = x_begin; ox < x_end; ++ox) {
      const Tap& c = columns_[static_cast<std::size_t>(ox)];
      std::uint32_t top = s0[c.first];
      if (c.weight != 0) top = blend(top, s0[c.second], c.weight);
      if (r.weight != 0) {
        std::uint32_t bottom = s1[c.first];
        if (c.weight != 0) bottom = blend(bottom, s1[c.second], c.weight);
        top = blend(top, bottom, r.weight);
      }
      // blend() drops the top byte, so the pixel is made opaque here.
      out[ox - origin_x] = 0xFF000000U | (top & 0x00FFFFFFU);
    }
  }
}

}  // namespace backends::sdl

#pragma once
// Sharp-bilinear scaling in software, for windows without a graphics
// processor behind them.
//
// The picture is enlarged as if it were first copied with nearest-neighbour
// sampling to a whole multiple of its size (multiple_x by multiple_y) and that
// were then sampled linearly, texel centres on half pixels, edges clamped, to
// the output size. Only source pixel boundaries get blended, so pixels stay
// crisp. Because the two stages are folded into one per-axis table, only the
// output pixels that depend on a changed source rectangle need computing.

#include <cstdint>
#include <vector>

namespace backends::sdl {

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

class SharpBilinear {
 public:
  // A source of source_w x source_h pixels into out_w x out_h pixels.
  void configure(int source_w, int source_h, int out_w, int out_h, int multiple_x, int multiple_y);

  // The output pixels that depend on the source rectangle `changed`.
  PixelRect affected(PixelRect changed) const;

  // Writes the output pixels of `out_rect` (in output coordinates) from the
  // 0xAARRGGBB source (source_w pixels per row) into `dest`, whose pixel
  // (0, 0) is output pixel (origin_x, origin_y) (at most out_rect's top left)
  // and whose rows are `dest_pitch` bytes apart.
  void scale(const std::uint32_t* source, PixelRect out_rect, std::uint8_t* dest, int dest_pitch,
             int origin_x = 0, int origin_y = 0) const;

  int out_width() const { return static_cast<int>(columns_.size()); }
  int out_height() const { return static_cast<int>(rows_.size()); }

 private:
  // One output column or row: the two source pixels it lies between and the
  // weight (0..256) of the second.
  struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Tap> taps(int source, int out, int multiple);
  static void span(const std::vector<Tap>& taps, int lo, int hi, int& out_lo, int& out_hi);

  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  int source_w_ = 0;
};

}  // namespace backends::sdl

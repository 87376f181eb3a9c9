#pragma once
// The window that shows the 640x350 screen.
//
// The screen is shown at a 4:3 display aspect, letterboxed in a resizable
// window, with "sharp bilinear" scaling: as if copied with nearest-neighbour
// sampling to the largest whole multiple of its size that fits the 4:3
// rectangle and then filtered linearly to it, so pixels stay crisp at any
// size without uneven rows.
//
// With a graphics processor the work is the renderer's: the colour numbers go
// through the palette into a 640x350 streaming texture, which is copied
// (nearest) into a render-target texture of the whole multiple, which is
// drawn (linear) into the rectangle. Where the only renderer is a software
// rasterizer, the window surface is used instead and the scaling is done by
// SharpBilinear, for the changed part of the screen only, which keeps the
// processor load of an animation small.
//
// The presenter keeps a copy of what it last showed and presents only when
// the screen or the palette differ from it, or the window needs repainting.
// It never waits for the display's vertical blank: pacing is the caller's.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "backends/sdl/sdl_scaler.h"
#include "contract/platform.h"

namespace backends::sdl {

// Where the picture goes in an output of the given size.
struct Layout {
  SDL_Rect target;     // the 4:3 rectangle, centred
  int multiple_x = 1;  // the nearest-neighbour stage is 640 * multiple_x
  int multiple_y = 1;  //   by 350 * multiple_y pixels
};
Layout layout_for(int output_width, int output_height);

// The largest picture: past it (a window of 20000x20000), the picture stays
// this size, centred on black, so that the scaling buffers and textures
// stay within some 64 MB whatever the window's size.
inline constexpr SDL_Point kLargestPicture{4608, 3456};

// The window's first size for a desktop whose usable area is the given size:
// 1280x960 where that fits, else the largest 4:3 size that does.
SDL_Point default_window_size(int usable_width, int usable_height);

class Presenter {
 public:
  // Opens the window, `size` big or else fitted to the desktop. SDL's video
  // subsystem must be initialised. Throws std::runtime_error with SDL's
  // message when it cannot.
  explicit Presenter(std::optional<SDL_Point> size = std::nullopt);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Compares the screen with what was last shown and presents it when it
  // differs or the window needs repainting. Returns whether it presented.
  bool refresh(contract::ScreenView screen);
  bool repaint_pending() const { return repaint_; }

  // Window and renderer events: resizes, exposure, lost render targets.
  void handle(const SDL_Event& event);
  void toggle_fullscreen();

  // One refresh period of the display the window is on.
  contract::Nanos frame_period() const { return frame_period_; }

  SDL_Window* window() const { return window_; }
  // Whether the picture is scaled by a graphics processor (else in software
  // on the window surface).
  bool accelerated() const { return renderer_ != nullptr; }

 private:
  // Takes over what differs from the last picture shown; returns the
  // changed rectangle (empty when nothing changed).
  PixelRect take_changes(contract::ScreenView screen);
  bool open_accelerated_renderer();
  void open_fallback_renderer();
  void create_screen_texture();
  void present_with_renderer(bool changed);
  bool present_on_surface(PixelRect changed);
  void update_frame_period();

  SDL_Window* window_ = nullptr;
  // The renderer path.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 640x350, streaming, nearest
  SDL_Texture* scaled_ = nullptr;  // the whole multiple, render target, linear
  SDL_Point scaled_size_{0, 0};
  bool targets_supported_ = false;
  // The window-surface path.
  SDL_Surface* surface_ = nullptr;  // re-fetched after every resize
  SharpBilinear scaler_;
  Layout surface_layout_{};
  // For a window surface not in 32-bit RGB: the changed part scaled, kept
  // between frames only while small.
  std::vector<std::uint32_t> staging_;
  static constexpr std::size_t kKeptStagingPixels = 1 << 20;

  bool repaint_ = true;
  bool shown_any_ = false;
  contract::ScreenCopy shown_;             // the screen shown
  std::vector<std::uint32_t> shown_argb_;  // the picture shown, in colours
  contract::Nanos frame_period_{16'666'667};
};

}  // namespace backends::sdl

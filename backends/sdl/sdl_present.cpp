#include "backends/sdl/sdl_present.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "contract/screen.h"

namespace backends::sdl {

namespace {

[[noreturn]] void sdl_failure(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

}  // namespace

namespace {

// The widest 4:3 rectangle that fits in w x h, at least 1 x 1.
SDL_Point fit_four_to_three(int w, int h) {
  // Raising both sides to 1 first keeps a zero-sized output from giving an empty rectangle.
  w = std::max(w, 1);
  h = std::max(h, 1);
  // Cross-multiplying compares the shapes without fractions. For 1920 x 1080, 5760 > 4320, so the
  // height stays and the width becomes 1440; for 1000 x 1000, 3000 < 4000, so the width stays and
  // the height becomes 750.
  if (static_cast<long>(w) * 3 > static_cast<long>(h) * 4) {
    w = std::max(1, h * 4 / 3);
  } else {
    h = std::max(1, w * 3 / 4);
  }
  return {w, h};
}

}  // namespace

Layout layout_for(int output_width, int output_height) {
  SDL_Point size = fit_four_to_three(output_width, output_height);
  if (size.x > kLargestPicture.x || size.y > kLargestPicture.y) size = kLargestPicture;
  Layout layout;
  layout.target = {(output_width - size.x) / 2, (output_height - size.y) / 2, size.x, size.y};
  layout.multiple_x = std::max(1, size.x / contract::kScreenWidth);
  layout.multiple_y = std::max(1, size.y / contract::kScreenHeight);
  return layout;
}

// Falls back to the fitted size if either side is too small: a usable area of 1366 x 740 gives 986
// x 740.
SDL_Point default_window_size(int usable_width, int usable_height) {
  if (usable_width >= 1280 && usable_height >= 960) return {1280, 960};
  return fit_four_to_three(usable_width, usable_height);
}

Presenter::Presenter(std::optional<SDL_Point> size)
    : shown_argb_(contract::kScreenPixels, 0xFF000000U) {
  // A window surface drawn by the program goes to the window as it is, not
  // through a hidden renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // No vertical-blank sync: presenting must never be what paces the program.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");

  SDL_Rect usable{0, 0, 1280, 960};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 960};
  const SDL_Point first = size.value_or(default_window_size(usable.w, usable.h));
  window_ = SDL_CreateWindow("MURGOLAX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, first.x,
                             first.y, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) sdl_failure("cannot open the window");
  SDL_SetWindowMinimumSize(window_, 160, 120);

  if (!open_accelerated_renderer()) {
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) open_fallback_renderer();
  }
  update_frame_period();

  if (renderer_ != nullptr) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  } else {
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }
}

// Textures go before the renderer that owns them, and the renderer before its window. The surface
// belongs to the window and must not be freed here.
Presenter::~Presenter() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

namespace {

// Whether a renderer draws with the processor: SDL's own software renderer,
// or OpenGL implemented by a software rasterizer (as under a virtual X server).
bool draws_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  // A renderer that cannot be described counts as software, which sends the caller to the surface
  // path.
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  // Comparing six characters also matches the OpenGL ES drivers, whose names begin the same way.
  // Other accelerated drivers are accepted without a further check.
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"}) {
    if (std::strstr(name, soft) != nullptr) return true;
  }
  return false;
}

// Whether the machine has a graphics device node. Without one, OpenGL can
// only be a software rasterizer, and finding that out by creating a renderer
// maps and touches its libraries (some 70 MB resident for llvmpipe) for the
// rest of the run.
bool graphics_device_present() {
#ifdef __linux__
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidiactl", error)) return true;
  // The error code keeps a missing or unreadable directory from throwing; the loop then does not
  // run and the answer is false.
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("card") || name.starts_with("renderD")) return true;
  }
  return false;
#else
  return true;
#endif
}

}  // namespace

bool Presenter::open_accelerated_renderer() {
  if (!graphics_device_present()) return false;
  renderer_ =
      SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ != nullptr && draws_in_software(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) return false;
  // Target support was part of the request, so it need not be queried as in the fallback.
  targets_supported_ = true;
  create_screen_texture();
  return true;
}

void Presenter::open_fallback_renderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    // This runs inside the constructor, where a throw skips the destructor, so the window has to
    // be destroyed by hand.
    SDL_DestroyWindow(window_);
    sdl_failure("cannot draw in the window");
  }
  SDL_RendererInfo info{};
  targets_supported_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  create_screen_texture();
}

void Presenter::create_screen_texture() {
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              contract::kScreenWidth, contract::kScreenHeight);
  if (screen_ == nullptr) sdl_failure("cannot create the screen texture");
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
}

void Presenter::update_frame_period() {
  SDL_DisplayMode mode{};
  int rate = 0;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0) rate = mode.refresh_rate;
  if (rate <= 0) rate = 60;
  frame_period_ = contract::Nanos(1'000'000'000LL / rate);
}

PixelRect Presenter::take_changes(contract::ScreenView screen) {
  std::array<std::uint32_t, 16> argb = contract::palette_rgb(*screen.palette);
  for (std::uint32_t& c : argb) c |= 0xFF000000U;
  if (!shown_any_ || shown_.palette != *screen.palette) {
    shown_.copy(screen);
    shown_any_ = true;
    for (std::size_t i = 0; i < contract::kScreenPixels; ++i)
      shown_argb_[i] = argb[shown_.pixels[i] & 0x0FU];
    return {0, 0, contract::kScreenWidth, contract::kScreenHeight};
  }
  const contract::ScreenArea area =
      contract::changed_area(shown_.pixels.data(), screen.pixels, [&](int y, int left, int right) {
        const std::size_t at = static_cast<std::size_t>(y) * contract::kScreenWidth;
        for (std::size_t i = at + static_cast<std::size_t>(left);
             i < at + static_cast<std::size_t>(right); ++i) {
          shown_.pixels[i] = screen.pixels[i];
          shown_argb_[i] = argb[screen.pixels[i] & 0x0FU];
        }
      });
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

bool Presenter::refresh(contract::ScreenView screen) {
  const PixelRect changed = take_changes(screen);
  if (changed.empty() && !repaint_) return false;
  if (renderer_ != nullptr) {
    present_with_renderer(!changed.empty());
  } else if (!present_on_surface(changed)) {
    return false;
  }
  repaint_ = false;
  return true;
}

void Presenter::present_with_renderer(bool changed) {
  if (changed) {
    void* raw = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_, nullptr, &raw, &pitch) == 0) {
      auto* row = static_cast<std::uint8_t*>(raw);
      const std::uint32_t* in = shown_argb_.data();
      for (int y = 0; y < contract::kScreenHeight;
           ++y, row += pitch, in += contract::kScreenWidth) {
        std::memcpy(row, in, contract::kScreenWidth * sizeof(std::uint32_t));
      }
      SDL_UnlockTexture(screen_);
    }
  }
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
  const Layout layout = layout_for(out_w, out_h);
  const SDL_Point want{contract::kScreenWidth * layout.multiple_x,
                       contract::kScreenHeight * layout.multiple_y};
  if (targets_supported_ &&
      (scaled_ == nullptr || want.x != scaled_size_.x || want.y != scaled_size_.y)) {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                want.x, want.y);
    scaled_size_ = want;
    if (scaled_ != nullptr) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  }
  SDL_Texture* source = screen_;
  if (scaled_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
    SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    source = scaled_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &layout.target);
  SDL_RenderPresent(renderer_);
}

bool Presenter::present_on_surface(PixelRect changed) {
  bool full = repaint_;
  if (surface_ == nullptr) {
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return false;
    full = true;
  }
  const Layout layout = layout_for(surface_->w, surface_->h);
  const SDL_Rect& t = layout.target;
  const SDL_Rect& old = surface_layout_.target;
  if (t.x != old.x || t.y != old.y || t.w != old.w || t.h != old.h ||
      layout.multiple_x != surface_layout_.multiple_x ||
      layout.multiple_y != surface_layout_.multiple_y) {
    surface_layout_ = layout;
    scaler_.configure(contract::kScreenWidth, contract::kScreenHeight, t.w, t.h, layout.multiple_x,
                      layout.multiple_y);
    full = true;
  }
  const PixelRect out = full ? PixelRect{0, 0, t.w, t.h} : scaler_.affected(changed);
  if (out.empty()) return true;

  if (full) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  const Uint32 format = surface_->format->format;
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  SDL_Rect dest{t.x + out.x, t.y + out.y, out.w, out.h};
  if (direct) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
    auto* origin = static_cast<std::uint8_t*>(surface_->pixels) +
                   static_cast<std::ptrdiff_t>(t.y) * surface_->pitch +
                   static_cast<std::ptrdiff_t>(t.x) * 4;
    scaler_.scale(shown_argb_.data(), out, origin, surface_->pitch);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  } else {
    // Another pixel layout: scale the changed part into a 32-bit picture and
    // let SDL convert it.
    staging_.resize(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h));
    scaler_.scale(shown_argb_.data(), out, reinterpret_cast<std::uint8_t*>(staging_.data()),
                  out.w * 4, out.x, out.y);
    SDL_Surface* staged = SDL_CreateRGBSurfaceWithFormatFrom(staging_.data(), out.w, out.h, 32,
                                                             out.w * 4, SDL_PIXELFORMAT_ARGB8888);
    const bool blitted =
        staged != nullptr && SDL_BlitSurface(staged, nullptr, surface_, &dest) == 0;
    if (staged != nullptr) SDL_FreeSurface(staged);
    // A repaint of a large window leaves a large buffer: give it back, as
    // the changes of an animation need only a small one.
    if (staging_.capacity() > kKeptStagingPixels) std::vector<std::uint32_t>().swap(staging_);
    if (!blitted) return false;
  }
  const int status =
      full ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &dest, 1);
  if (status != 0) {
    // The surface went with a resize; the next refresh fetches the new one.
    surface_ = nullptr;
    repaint_ = true;
    return false;
  }
  return true;
}

void Presenter::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          surface_ = nullptr;  // a window surface does not survive a resize
          repaint_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: repaint_ = true; break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          update_frame_period();
          repaint_ = true;
          break;
        default: break;
      }
      return;
    // The screen texture is still valid, and the intermediate one is redrawn from it at each
    // present, so a repaint is enough.
    case SDL_RENDER_TARGETS_RESET: repaint_ = true; return;
    case SDL_RENDER_DEVICE_RESET:
      // Every texture is gone with the device.
      if (renderer_ == nullptr) return;
      if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
      scaled_ = nullptr;
      create_screen_texture();
      // Forces take_changes to report the whole screen, which refills the new texture; repaint_
      // alone would present it without uploading anything.
      shown_any_ = false;
      repaint_ = true;
      return;
    default: return;
  }
}

void Presenter::toggle_fullscreen() {
  // The desktop fullscreen flag includes this bit, so the test recognises both kinds of
  // fullscreen.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  repaint_ = true;
}

}  // namespace backends::sdl

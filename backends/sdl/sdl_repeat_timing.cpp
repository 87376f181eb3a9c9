#include "backends/sdl/sdl_repeat_timing.h"

#include <SDL2/SDL_syswm.h>

#include <chrono>

#ifdef MURGOLAX_X11
#include <X11/XKBlib.h>
#endif

namespace backends::sdl {

input::RepeatTiming desktop_repeat_timing(SDL_Window* window) {
  input::RepeatTiming timing;
#if defined(MURGOLAX_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
    return timing;
  }
  unsigned int delay_ms = 0;
  unsigned int interval_ms = 0;
  if (XkbGetAutoRepeatRate(info.info.x11.display, XkbUseCoreKbd, &delay_ms, &interval_ms) != True) {
    return timing;
  }
  // Out of any sensible range (a server that reports nothing useful): keep
  // the defaults.
  if (delay_ms >= 50 && delay_ms <= 5000) timing.delay = std::chrono::milliseconds(delay_ms);
  if (interval_ms >= 5 && interval_ms <= 1000) {
    timing.interval = std::chrono::milliseconds(interval_ms);
  }
#else
  static_cast<void>(window);
#endif
  return timing;
}

}  // namespace backends::sdl

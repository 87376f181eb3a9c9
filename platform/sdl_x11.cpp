#include "platform/sdl_x11.h"

#ifdef MURGOLAX_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#endif

namespace platform::x11 {

#ifdef MURGOLAX_X11

namespace {

// Written on the program's thread, read by the handlers, which Xlib or SDL
// may call on another.
std::atomic<unsigned long> g_window{0};  // the X window of the game, 0 for none
std::atomic<bool> g_destroyed{false};
std::atomic<int> g_reported{0};

constexpr int kMostReported = 5;  // a broken connection must not flood stderr

extern "C" int on_error(Display* display, XErrorEvent* error) {
  // Requests to the game's window after it is gone, whoever destroyed it.
  const unsigned long window = g_window.load();
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_destroyed = true;
    return 0;
  }
  if (error->resourceid == window) return 0;  // the window being destroyed at the end
  const int n = ++g_reported;
  if (n > kMostReported) return 0;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "murgolax: X error ignored: %s (request %u.%u)%s\n", text,
               static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
               n == kMostReported ? "; further ones are not reported" : "");
  return 0;
}

// Takes SDL's copies of X events (enabled only for this) out before they are
// queued, noting the window's destruction.
extern "C" int on_event(void*, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* msg = event->syswm.msg;
  if (msg != nullptr && msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = msg->msg.x11.event;
    const unsigned long window = g_window.load();
    if (x.type == DestroyNotify && window != 0 && x.xdestroywindow.window == window) {
      g_destroyed = true;
    }
  }
  return 0;
}

}  // namespace

void make_errors_non_fatal() {
  XSetErrorHandler(on_error);
}

void watch_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  g_destroyed = false;
  g_window = info.info.x11.window;
  SDL_SetEventFilter(on_event, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool window_destroyed() {
  return g_destroyed.load();
}

void stop_watching() {
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  SDL_SetEventFilter(nullptr, nullptr);
  // g_window stays: errors on it while it is destroyed are still expected.
  g_destroyed = false;
}

#else

void make_errors_non_fatal() {}
void watch_window(SDL_Window*) {}
bool window_destroyed() {
  return false;
}
void stop_watching() {}

#endif

}  // namespace platform::x11

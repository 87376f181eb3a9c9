#include "backends/sdl/sdl_x11.h"

#ifdef MURGOLAX_X11
#include <poll.h>

#include <array>
#include <atomic>
#include <cstdio>

// clang-format off: Xlibint.h defines min and max as macros.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef min
#undef max
// clang-format on
#endif

namespace backends::sdl::x11 {

#ifdef MURGOLAX_X11

namespace {

// Written on the program's thread, read by the handlers, which Xlib or SDL
// may call on another.
std::atomic<unsigned long> g_window{0};  // the X window of the game, 0 for none
std::atomic<bool> g_destroyed{false};
std::atomic<int> g_reported{0};
std::atomic<bool> g_lost{false};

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

// The connection to the X server broke. Xlib's default would print a line
// and exit at once; instead the program is told (connection_lost()) and
// ends the game as on any other failure, so that what it writes (a
// recording's trailer) is finished. Xlib makes every later request on the
// dead connection return at once.
extern "C" int on_io_error(Display*) {
  g_lost = true;
  return 0;
}
extern "C" void on_io_exit(Display*, void*) {
  g_lost = true;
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

// The key filter. SDL checks every key release against everything Xlib has
// queued (XCheckIfEvent, which first reads all that the server has sent), so
// a flood of keys fills Xlib's queue without bound, each release costs more
// than the last, and SDL's event pump never returns. Key events are
// therefore counted as Xlib turns them from wire events into queued ones:
// past kKeyEventsPerBatch since the program last took a batch, a key press
// is dropped there, and the release of a dropped press with it, so that no
// key is seen held that was never seen pressed.
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
Display* g_display = nullptr;
WireToEvent g_key_press_wire = nullptr;
WireToEvent g_key_release_wire = nullptr;
std::atomic<int> g_key_events_left{0};
std::array<bool, 256> g_press_dropped{};  // by key code; under Xlib's display lock

extern "C" Bool on_key_wire(Display* display, XEvent* event, xEvent* wire) {
  const bool press = (wire->u.u.type & 0x7F) == KeyPress;
  const WireToEvent convert = press ? g_key_press_wire : g_key_release_wire;
  if (convert == nullptr || convert(display, event, wire) == False) return False;
  const std::size_t code = event->xkey.keycode & 0xFFU;
  if (press) {
    g_press_dropped[code] = g_key_events_left.fetch_sub(1) <= 0;
    return g_press_dropped[code] ? False : True;
  }
  if (g_press_dropped[code]) {
    g_press_dropped[code] = false;
    return False;
  }
  g_key_events_left.fetch_sub(1);
  return True;
}

Display* g_waited = nullptr;  // the watched window's connection

void filter_keys(Display* display) {
  g_display = display;
  g_press_dropped.fill(false);
  g_key_events_left = kKeyEventsPerBatch;
  g_key_press_wire = XESetWireToEvent(display, KeyPress, on_key_wire);
  g_key_release_wire = XESetWireToEvent(display, KeyRelease, on_key_wire);
}

void stop_filtering_keys() {
  if (g_display == nullptr) return;
  XESetWireToEvent(g_display, KeyPress, g_key_press_wire);
  XESetWireToEvent(g_display, KeyRelease, g_key_release_wire);
  g_display = nullptr;
}

}  // namespace

void make_errors_non_fatal() {
  XSetErrorHandler(on_error);
  XSetIOErrorHandler(on_io_error);
}

void watch_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  g_destroyed = false;
  g_window = info.info.x11.window;
  g_waited = info.info.x11.display;
  XSetIOErrorExitHandler(info.info.x11.display, on_io_exit, nullptr);
  filter_keys(info.info.x11.display);
  SDL_SetEventFilter(on_event, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool window_destroyed() {
  return g_destroyed.load();
}

bool connection_lost() {
  return g_lost.load();
}

void next_batch() {
  g_key_events_left = kKeyEventsPerBatch;
}

void stop_watching() {
  stop_filtering_keys();
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  SDL_SetEventFilter(nullptr, nullptr);
  // g_window stays: errors on it while it is destroyed are still expected.
  g_destroyed = false;
  g_waited = nullptr;
}

bool can_wait_with_other() {
  return g_waited != nullptr;
}

Readable wait_with_other(int other, std::chrono::nanoseconds timeout) {
  if (g_waited == nullptr || g_lost) return Readable::Window;
  // What the program asked of the server goes out first, and what Xlib has
  // already read in is not on the connection any more: as SDL's own wait.
  if (XPending(g_waited) > 0) return Readable::Window;
  std::array<pollfd, 2> fds{{{ConnectionNumber(g_waited), POLLIN, 0}, {other, POLLIN, 0}}};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  const timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>((timeout - seconds).count())};
  if (ppoll(fds.data(), fds.size(), &wait, nullptr) <= 0) return Readable::Neither;
  // The other descriptor first: the window's events are taken at the next
  // drain in any case.
  if (fds[1].revents != 0) return Readable::Other;
  return fds[0].revents != 0 ? Readable::Window : Readable::Neither;
}

#else

void make_errors_non_fatal() {}
void watch_window(SDL_Window*) {}
void next_batch() {}
bool window_destroyed() {
  return false;
}
bool connection_lost() {
  return false;
}
void stop_watching() {}
bool can_wait_with_other() {
  return false;
}
Readable wait_with_other(int, std::chrono::nanoseconds) {
  return Readable::Neither;
}

#endif

}  // namespace backends::sdl::x11

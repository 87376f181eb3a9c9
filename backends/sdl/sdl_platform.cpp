#include "backends/sdl/sdl_platform.h"

#include "backends/sdl/sdl_repeat_timing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "backends/sdl/sdl_event_time.h"
#include "backends/sdl/sdl_start_guard.h"
#include "backends/sdl/sdl_x11.h"
#include "backends/sdl/trace_pixel.h"
#include "os/quit_signals.h"

namespace backends::sdl {

namespace {

using namespace std::chrono_literals;

// A quit signal only sets a flag (os/quit_signals.h): the SDL event queue
// is not safe to touch from a signal handler. Every sleep is short enough
// (kLongestSleep) for the flag to be seen promptly.
constexpr contract::Nanos kLongestSleep = 50ms;

// The trace file named by MURGOLAX_TRACE, line-buffered so that a reader
// sees each line as it happens; null when not asked for or not openable.
std::FILE* open_trace() {
  const char* path = std::getenv("MURGOLAX_TRACE");
  if (path == nullptr || *path == '\0') return nullptr;
  std::FILE* file = std::fopen(path, "a");
  if (file != nullptr) std::setvbuf(file, nullptr, _IOLBF, 256);
  return file;
}

// The pixel named by MURGOLAX_TRACE_PIXEL, as an index into the screen; -1
// when none is named. Throws on anything else.
int trace_pixel() {
  const char* text = std::getenv("MURGOLAX_TRACE_PIXEL");
  if (text == nullptr || *text == '\0') return -1;
  const std::optional<int> pixel = parse_trace_pixel(text);
  if (!pixel) {
    throw std::runtime_error(
        "MURGOLAX_TRACE_PIXEL must be X,Y with X from 0 to 639 and Y from 0 to 349");
  }
  return *pixel;
}

// Whether SDL, finding no display to open a window on, went on to one of
// its video drivers that show nothing: the game would then run on with no
// window at all. Those drivers are used only when named in SDL_VIDEODRIVER
// (or its hint), as the tests do.
bool driver_asked() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return asked != nullptr && *asked != '\0';
}

bool shows_nothing_unasked() {
  if (driver_asked()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
    if (std::strcmp(driver, invisible) == 0) return true;
  }
  return false;
}

// Whether a Wayland compositor could be reached at all: its socket is found
// through XDG_RUNTIME_DIR, unless WAYLAND_DISPLAY names it by a whole path.
// Without either, libwayland, asked by SDL, prints a line of its own.
bool wayland_reachable() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return (runtime != nullptr && runtime[0] == '/') || (display != nullptr && display[0] == '/');
}

}  // namespace

SdlPlatform::SdlPlatform(const WindowOptions& options)
    : keys_(repeats_, options.classic_repeat, options.keys), trace_pixel_(trace_pixel()) {
  x11::make_errors_non_fatal();
  const StartGuard guard(StartGuard::kWindowLimit);
  // The program's own handlers, not SDL's, so that they can be given back.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Video and events; the pads start their own subsystem, with SDL's
  // polling of them turned off.
  // Every line the program prints starts with its name: SDL is kept from a
  // Wayland that cannot be there, and so from libwayland's own complaint.
  const bool x11_only = !driver_asked() && !wayland_reachable();
  if (x11_only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (x11_only) {
      throw std::runtime_error(std::string("no display to open the window on (X11: ") +
                               SDL_GetError() + "; no Wayland without XDG_RUNTIME_DIR)");
    }
    throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
  }
  if (!x11_only && shows_nothing_unasked()) {
    const std::string driver = SDL_GetCurrentVideoDriver();
    SDL_Quit();
    throw std::runtime_error("no display to open the window on (SDL found only its " + driver +
                             " video driver, which shows nothing)");
  }
  try {
    presenter_ = std::make_unique<Presenter>(options.size);
  } catch (...) {
    SDL_Quit();
    throw;
  }
  x11::watch_window(presenter_->window());
  if (options.fullscreen) presenter_->toggle_fullscreen();
  pads_ = std::make_unique<Gamepads>(repeats_, presenter_->frame_period());
  repeats_ = input::KeyRepeat(options.repeat.value_or(desktop_repeat_timing(presenter_->window())),
                              options.classic_repeat ? input::KeyRepeat::Mode::SingleKey
                                                     : input::KeyRepeat::Mode::PerPlayer);
  SDL_StartTextInput();
  os::watch_quit_signals();
  counter_origin_ = SDL_GetPerformanceCounter();
  counter_frequency_ = std::max<Uint64>(SDL_GetPerformanceFrequency(), 1);
  trace_ = open_trace();
  if (trace_ != nullptr) {
    std::fprintf(trace_, "start %lld %lld\n", static_cast<long long>(now().count()),
                 static_cast<long long>(presenter_->frame_period().count()));
  }
  open_ = true;
}

SdlPlatform::~SdlPlatform() {
  close();
}

void SdlPlatform::close() {
  if (!open_) return;
  open_ = false;
  x11::stop_watching();
  pads_.reset();
  if (x11::connection_lost()) {
    // SDL would wait for the dead server's answer to the window's
    // destruction for ever: the window and SDL are left to the process's
    // end, which comes next.
    static_cast<void>(presenter_.release());
  } else {
    presenter_.reset();
    SDL_StopTextInput();
    SDL_Quit();
  }
  os::stop_watching_quit_signals();
  if (trace_ != nullptr) {
    std::fclose(trace_);
    trace_ = nullptr;
  }
}

void SdlPlatform::set_title_note(const std::string& note) {
  if (presenter_)
    SDL_SetWindowTitle(presenter_->window(),
                       note.empty() ? "MURGOLAX" : ("MURGOLAX - " + note).c_str());
}

contract::Nanos SdlPlatform::now() {
  const Uint64 ticks = SDL_GetPerformanceCounter() - counter_origin_;
  const Uint64 f = counter_frequency_;
  // Split so that the product cannot overflow: ticks % f < f.
  const Uint64 ns = ticks / f * 1'000'000'000ULL + ticks % f * 1'000'000'000ULL / f;
  return contract::Nanos(static_cast<contract::Nanos::rep>(ns));
}

void SdlPlatform::ensure_open() const {
  if (!open_ || os::quit_signal_arrived()) throw contract::QuitRequested{};
}

void SdlPlatform::trace_key(const contract::KeyEvent& event) {
  if (event.kind != contract::KeyEvent::Kind::Key) return;
  const int code = event.key.empty() ? -1 : static_cast<unsigned char>(event.key[0]);
  std::fprintf(trace_, "key %lld %d\n", static_cast<long long>(now().count()), code);
}

void SdlPlatform::trace_present(contract::ScreenView screen) {
  // The time first: the hash takes a good part of a millisecond.
  const contract::Nanos shown = now();
  const int sample = trace_pixel_ < 0 ? -1 : screen.pixels[trace_pixel_];
  std::fprintf(trace_, "present %lld %d %016llx\n", static_cast<long long>(shown.count()), sample,
               static_cast<unsigned long long>(contract::screen_hash(screen)));
}

void SdlPlatform::handle(const SDL_Event& event, contract::Nanos t) {
  switch (event.type) {
    case SDL_QUIT: quit_ = true; return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      presenter_->handle(event);
      keys_.feed(event, t, actions_);
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: presenter_->handle(event); return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: feed_key(event, t); return;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: feed_pad(event, t); return;
    default: return;
  }
}

void SdlPlatform::feed_key(const SDL_Event& event, contract::Nanos t) {
  const std::size_t before = actions_.size();
  keys_.feed(event, t, actions_);
  limit_keystrokes(before);
}

void SdlPlatform::feed_pad(const SDL_Event& event, contract::Nanos t) {
  const std::size_t before = actions_.size();
  pads_->handle(event, t, actions_);
  limit_keystrokes(before);
}

void SdlPlatform::take_repeats(contract::Nanos t) {
  const std::size_t before = actions_.size();
  input::deliver_repeats(repeats_, t, repeat_buffer_, [this](contract::KeyEvent key) {
    actions_.push_back(KeyAction::deliver(std::move(key)));
  });
  limit_keystrokes(before);
}

contract::Nanos SdlPlatform::next_input() const {
  return std::min(repeats_.next_due(), pads_->next_update());
}

void SdlPlatform::limit_keystrokes(std::size_t before) {
  // The program's key queue holds kKeysPerDrain keystrokes: more from one
  // batch would only be lost there, so they are not kept here either. Pause,
  // break and the shift keys still pass.
  std::size_t kept = before;
  for (std::size_t i = before; i < actions_.size(); ++i) {
    const bool keystroke = actions_[i].type == KeyAction::Type::Deliver &&
                           actions_[i].event.kind == contract::KeyEvent::Kind::Key;
    if (keystroke && batch_keys_ == kKeysPerDrain) continue;
    if (keystroke) ++batch_keys_;
    if (kept != i) actions_[kept] = std::move(actions_[i]);
    ++kept;
  }
  actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(kept), actions_.end());
}

int SdlPlatform::drain(contract::InputSink& sink, const SDL_Event* first) {
  // Each event at its own time on the clock of now() (SDL stamps events in
  // milliseconds), so that the repeats due before it come before it.
  const contract::Nanos t_now = now();
  const Uint32 ticks_now = SDL_GetTicks();
  contract::Nanos last = contract::Nanos(0);
  const auto take = [&](const SDL_Event& event) {
    last = std::max(last, sdl_event_time(t_now, ticks_now, event.common.timestamp));
    take_repeats(last);
    handle(event, last);
  };
  if (first != nullptr) take(*first);
  pads_->update(t_now);
  // One batch at a time: under a flood of input (a stuck key tool) the queue
  // never empties, and the program must still run, see a quit and keep its
  // memory.
  x11::next_batch();
  SDL_PumpEvents();
  std::array<SDL_Event, kEventsPerDrain> batch;
  const int taken = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                                   SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (int i = 0; i < taken && !quit_ && !os::quit_signal_arrived(); ++i) {
    take(batch[static_cast<std::size_t>(i)]);
  }
  // A key down still waiting for its text gets its own mapping, unless the
  // text is already on its way.
  SDL_Event event;
  if (keys_.waiting_for_text() &&
      SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) <= 0) {
    const std::size_t before = actions_.size();
    keys_.end_batch(actions_);
    limit_keystrokes(before);
  }
  take_repeats(t_now);
  if (x11::window_destroyed() && !quit_) {
    quit_ = true;
    std::fputs("murgolax: the window was destroyed by another program\n", stderr);
  }
  if (x11::connection_lost()) throw std::runtime_error("the connection to the display broke");
  int delivered = 0;
  for (const KeyAction& action : actions_) {
    if (action.type == KeyAction::Type::ToggleFullscreen) {
      presenter_->toggle_fullscreen();
    } else {
      if (trace_ != nullptr) trace_key(action.event);
      sink.deliver(action.event);
      ++delivered;
    }
  }
  actions_.clear();
  batch_keys_ = 0;
  if (quit_ || os::quit_signal_arrived()) throw contract::QuitRequested{};
  return delivered;
}

void SdlPlatform::frame(contract::ScreenView screen, contract::Nanos t) {
  if (holding_ || t < next_frame_) return;
  const bool presented = presenter_->refresh(screen);
  if (presented) last_present_ = t;
  if (trace_ != nullptr && presented) trace_present(screen);
  next_frame_ = t + presenter_->frame_period();
}

bool SdlPlatform::wake_on_readable(int descriptor) {
  if (descriptor >= 0 && !x11::can_wait_with_other()) return false;
  wake_descriptor_ = descriptor;
  return true;
}

SdlPlatform::Woken SdlPlatform::wait_with_descriptor(SDL_Event& event, contract::Nanos timeout) {
  // SDL's queue first: a drain takes only a batch of it.
  if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    return Woken::Event;
  }
  switch (x11::wait_with_other(wake_descriptor_, timeout)) {
    case x11::Readable::Other: return Woken::Descriptor;
    case x11::Readable::Window: return SDL_PollEvent(&event) != 0 ? Woken::Event : Woken::Time;
    case x11::Readable::Neither: return Woken::Time;
  }
  return Woken::Time;
}

SdlPlatform::Woken SdlPlatform::sleep_until(contract::Nanos until, SDL_Event& event, Watch watch) {
  const contract::Nanos input = next_input();
  until = std::min({until, now() + kLongestSleep, input});
  const bool descriptor = watch == Watch::Descriptor && wake_descriptor_ >= 0;
  for (;;) {
    const contract::Nanos left = until - now();
    if (left <= 0ns) {
      // Woken for the platform's own input: an empty event to drain.
      if (until != input) return Woken::Time;
      event = SDL_Event{};
      event.type = SDL_FIRSTEVENT;
      event.common.timestamp = SDL_GetTicks();
      return Woken::Event;
    }
    if (descriptor) {
      // To the nanosecond: no second wake for the rest of a millisecond.
      const Woken woken = wait_with_descriptor(event, left);
      if (woken != Woken::Time || os::quit_signal_arrived()) return woken;
      continue;
    }
    if (left >= 1ms) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
      if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) return Woken::Event;
      if (os::quit_signal_arrived()) return Woken::Time;
      continue;
    }
    // Below SDL's millisecond resolution: a plain short sleep.
    std::this_thread::sleep_for(left);
    return SDL_PollEvent(&event) != 0 ? Woken::Event : Woken::Time;
  }
}

void SdlPlatform::poll(contract::Moment moment, contract::InputSink& sink,
                       contract::ScreenView screen) {
  ensure_open();
  const input::PollPolicy::Step step = policy_.poll(moment, drain(sink, nullptr) > 0);
  // The first key read after the program was busy shows what it drew as
  // soon as the last frame is one period old, without waiting for the next
  // frame of the schedule: the effect of a key shows once it is drawn.
  if (step.read_after_busy) {
    next_frame_ = std::min(next_frame_, last_present_ + presenter_->frame_period());
  }
  // The hold lasts until the next poll or wait, however slow the program
  // runs: a frame that falls due meanwhile comes with that call.
  holding_ = step.hold_frame;
  frame(screen, now());
  if (step.action == input::PollPolicy::Action::Put) {
    wait(now() + contract::kPutTime, sink, screen, false);
    return;
  }
  if (step.action == input::PollPolicy::Action::Return) return;
  // Nothing can change before the next frame or event: sleep until one of
  // them.
  SDL_Event event;
  if (sleep_until(next_frame_, event, Watch::Descriptor) == Woken::Event &&
      drain(sink, &event) > 0) {
    policy_.input_arrived();
  }
  frame(screen, now());
}

void SdlPlatform::wait_until(contract::Nanos deadline, contract::Moment moment,
                             contract::InputSink& sink, contract::ScreenView screen) {
  ensure_open();
  holding_ = false;
  policy_.waited(moment);
  wait(deadline, sink, screen, true);
}

void SdlPlatform::wait(contract::Nanos deadline, contract::InputSink& sink,
                       contract::ScreenView screen, bool return_on_key) {
  // The program draws nothing while it waits here, so once one frame has
  // been checked only events and the deadline need waking up for.
  bool checked = false;
  for (;;) {
    if (drain(sink, nullptr) > 0 && return_on_key) {
      frame(screen, now());
      return;
    }
    const contract::Nanos t = now();
    if (t >= next_frame_) {
      frame(screen, t);
      checked = true;
    }
    if (t >= deadline) return;
    contract::Nanos wake = deadline;
    const bool frame_wanted = !checked || presenter_->repaint_pending();
    if (frame_wanted && !holding_) wake = std::min(wake, next_frame_);
    // A put's hold is not cut short by the descriptor.
    SDL_Event event;
    const Woken woken = sleep_until(wake, event, return_on_key ? Watch::Descriptor : Watch::Window);
    if (woken == Woken::Descriptor ||
        (woken == Woken::Event && drain(sink, &event) > 0 && return_on_key)) {
      frame(screen, now());
      return;
    }
    ensure_open();
  }
}

}  // namespace backends::sdl

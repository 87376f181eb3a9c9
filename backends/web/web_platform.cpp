#include "backends/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "backends/web/web_keymap.h"
#include "contract/screen.h"

// The JavaScript half, web_platform.js.
extern "C" {
// Yields to the browser until a frame begins (want_frame), a key event
// arrives (wake_on_key) or timeout_ms pass (< 0: no timeout). Returns 1 when
// a frame began.
int murgolax_web_wait(double timeout_ms, int want_frame, int wake_on_key);
// The start of the last frame and the measured frame period, in ms on the
// clock of emscripten_get_now().
double murgolax_web_frame_time();
double murgolax_web_frame_period();
// Takes the oldest keyboard event: 0 none, 1 key down, 2 key up, 3 the page
// lost the focus, 4 a key down the browser repeats. Strings are cut to fit
// and NUL-terminated.
int murgolax_web_next_key(char* key, int key_size, char* code, int code_size, int* location,
                          int* modifiers);
// Puts rows first..end-1 of a 640x350 R G B A picture on the canvas; `sample`
// is the colour number at (240, 285), for the page's timing trace.
void murgolax_web_present(const std::uint8_t* rgba, int first, int end, int sample);
// The page's test mode: called at each key read (1) and while paused (2), it
// may dispatch key events; returns nonzero to stop the program.
int murgolax_web_script_step(int moment);
// Each key read's result: its first byte, -1 for none.
void murgolax_web_key_read(int code);
// The program is over (ended 1) or the test mode stopped it (ended 0).
void murgolax_web_finish(const std::uint8_t* pixels, const std::uint8_t* palette, int ended);
}

namespace platform {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPixels = kScreenPixels;

// How long an idle polling loop that draws nothing new sleeps between passes
// when no key comes.
constexpr Nanos kIdlePass = 100ms;

// How much earlier than its deadline a wait's timer is set: browsers fire
// timers a little late, and the program's clock may run that much ahead.
constexpr Nanos kTimerSlack = 2ms;

Nanos from_ms(double ms) {
  return Nanos(static_cast<Nanos::rep>(ms * 1e6));
}

double to_ms(Nanos t) {
  return t == kForever ? -1.0 : static_cast<double>(t.count()) / 1e6;
}

// 0xRRGGBB as one R G B A pixel in a little-endian word.
std::uint32_t rgba_of(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFFU) | (rgb & 0xFF00U) | ((rgb & 0xFFU) << 16) | 0xFF000000U;
}

}  // namespace

WebPlatform::WebPlatform() : rgba_(kPixels), shown_(kPixels) {}

Nanos WebPlatform::real_time() const {
  return from_ms(emscripten_get_now());
}

Nanos WebPlatform::now() {
  clock_ = std::max(clock_, real_time());
  return clock_;
}

namespace {

// The number a held key goes by in the repeat model: its place on the
// keyboard.
int source_of(std::string_view code, std::string_view key) {
  std::uint32_t hash = 2166136261U;
  for (char c : code.empty() ? key : code)
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  return static_cast<int>(hash & 0x7FFFFFFFU);
}

}  // namespace

bool WebPlatform::key_event(int type, const char* key, const char* code, int location,
                            int modifiers, Nanos t, InputSink& sink) {
  const int source = source_of(code, key);
  if (type == 2) {
    repeats_.release(source, t);
    return false;
  }
  // The browser's own repeats of a battle key that repeats here are dropped.
  if (type == 4 && repeats_.holds(source)) return false;
  const KeyEvent event = map_dom_key({key, code, location, static_cast<unsigned>(modifiers)});
  if (event.kind == KeyEvent::Kind::Key) {
    const int player = battle_key_player(event.key);
    if (player >= 0) repeats_.press(source, player, event.key, t);
  }
  sink.deliver(event);
  return true;
}

int WebPlatform::drain(InputSink& sink) {
  int delivered = 0;
  char key[32];
  char code[32];
  int location = 0;
  int modifiers = 0;
  const Nanos t = now();
  for (;;) {
    const int type =
        murgolax_web_next_key(key, sizeof key, code, sizeof code, &location, &modifiers);
    if (type == 0) break;
    if (type == 3) {
      repeats_.release_all();
      continue;
    }
    if (key_event(type, key, code, location, modifiers, t, sink)) ++delivered;
  }
  deliver_repeats(repeats_, t, repeat_buffer_, [&](const KeyEvent& repeat) {
    sink.deliver(repeat);
    ++delivered;
  });
  return delivered;
}

Nanos WebPlatform::until_repeat(Nanos t) const {
  const Nanos due = repeats_.next_due();
  if (due == kForever) return kForever;
  return std::max(due - t, Nanos(0));
}

bool WebPlatform::differs(ScreenView screen) const {
  return !shown_any_ || *screen.palette != shown_palette_ ||
         std::memcmp(screen.pixels, shown_.data(), kPixels) != 0;
}

void WebPlatform::frame(ScreenView screen) {
  frame_end_ = from_ms(murgolax_web_frame_time() + murgolax_web_frame_period());
  if (!differs(screen)) return;
  // Only the rows from the first to the last changed one go to the canvas
  // (all of them when the palette changed): an animation changes little.
  int first = 0;
  int last = kScreenHeight - 1;
  if (shown_any_ && *screen.palette == shown_palette_) {
    const ScreenArea changed = changed_area(shown_.data(), screen.pixels);
    first = changed.top;
    last = changed.bottom - 1;
  }
  std::array<std::uint32_t, 16> colours = palette_rgb(*screen.palette);
  for (std::uint32_t& c : colours) c = rgba_of(c);
  const std::size_t begin = static_cast<std::size_t>(first) * kScreenWidth;
  const std::size_t end = static_cast<std::size_t>(last + 1) * kScreenWidth;
  for (std::size_t i = begin; i < end; ++i) rgba_[i] = colours[screen.pixels[i] & 15U];
  murgolax_web_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), first, last + 1,
                       screen.pixels[285 * kScreenWidth + 240]);
  std::memcpy(shown_.data() + begin, screen.pixels + begin, end - begin);
  shown_palette_ = *screen.palette;
  shown_any_ = true;
}

bool WebPlatform::sleep(Nanos timeout, bool want_frame, bool wake_on_key) {
  return murgolax_web_wait(to_ms(timeout), want_frame ? 1 : 0, wake_on_key ? 1 : 0) == 1;
}

void WebPlatform::poll(Moment moment, InputSink& sink, ScreenView screen) {
  last_ = screen;
  if (moment == Moment::KeyRead && murgolax_web_script_step(1) != 0) stop(screen, false);
  const PollPacing::Step step = pacing_.poll(moment, drain(sink) > 0);
  if (step.action == PollPacing::Action::Put) {
    // No frame between the first two puts after a key read: the program's
    // clock runs ahead over both within the frame.
    if (step.hold_frame) frame_end_ = std::max(frame_end_, now() + 2 * kPutTime);
    wait(now() + kPutTime, sink, screen, false);
    return;
  }
  if (step.action == PollPacing::Action::Return) return;
  // Sleep until a key, and until the next frame if the screen has changed.
  // A loop that draws nothing new (the battle reprinting its status line)
  // asks for no frames, which would cost the browser a rendering pass each;
  // it still runs a few passes a second.
  const Nanos t = now();
  const bool changed = differs(screen);
  if (sleep(std::min(until_repeat(t), changed ? kForever : kIdlePass), changed, true)) {
    frame(screen);
  }
  if (drain(sink) > 0) pacing_.input_arrived();
}

void WebPlatform::wait_until(Nanos deadline, Moment moment, InputSink& sink, ScreenView screen) {
  last_ = screen;
  if (moment == Moment::Paused && murgolax_web_script_step(2) != 0) stop(screen, false);
  pacing_.waited(moment);
  wait(deadline, sink, screen, true);
}

void WebPlatform::wait(Nanos deadline, InputSink& sink, ScreenView screen, bool return_on_key) {
  for (;;) {
    if (drain(sink) > 0 && return_on_key) return;
    const Nanos t = now();
    if (t >= deadline) return;
    if (deadline <= frame_end_) {
      // Ends before the frame on its way begins: nothing drawn until then
      // can be seen earlier, so the program's clock runs ahead to it.
      clock_ = deadline;
      return;
    }
    // Keys wake a wait that returns on them, and so do the repeats of held keys.
    const Nanos until_key = return_on_key ? until_repeat(t) : kForever;
    bool frame_began = false;
    if (!differs(screen)) {
      // What is shown is up to date and stays so while the program waits:
      // no frame is needed, only the deadline or a key. Timers fire late;
      // the last stretch runs ahead as within a frame.
      if (deadline - t <= kTimerSlack) {
        clock_ = deadline;
        return;
      }
      const Nanos until_deadline = deadline == kForever ? kForever : deadline - t - kTimerSlack;
      frame_began = sleep(std::min(until_deadline, until_key), false, return_on_key);
    } else {
      frame_began = sleep(until_key, true, return_on_key);
    }
    if (frame_began) frame(screen);
  }
}

void WebPlatform::key_read(const KeyString& key) {
  murgolax_web_key_read(key.empty() ? -1 : static_cast<unsigned char>(key[0]));
}

void WebPlatform::close() {
  // The screen the program last handed over is still its screen now.
  if (last_.pixels != nullptr) stop(last_, true);
  for (;;) sleep(kForever, false, false);
}

void WebPlatform::stop(ScreenView screen, bool ended) {
  murgolax_web_finish(screen.pixels, screen.palette->data(), ended ? 1 : 0);
  // Nothing wakes this sleep: the program stays where it is, and the page
  // goes on showing its last picture.
  for (;;) sleep(kForever, false, false);
}

}  // namespace platform

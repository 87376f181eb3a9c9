#include "backends/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "backends/web/web_keymap.h"

// Reads the test mode's script into `script`, or says in `error` why it is
// refused. One of the two functions of the program that catch an exception
// (the build allows it there alone), so that a reader shared with the
// replay tool can refuse a script as it does there.
extern "C" __attribute__((noinline)) bool murgolax_web_read_script(
    std::string_view text, std::optional<backends::web::WebScript>& script, std::string& error) {
  try {
    script.emplace(text);
    return true;
  } catch (const input::ScriptError& e) {
    error = e.what();
    return false;
  }
}

// Reads the page's key settings into `keys`, or says in `error` why they
// are refused: the other function that catches, for the reader the
// window's keys file has.
extern "C" __attribute__((noinline)) bool murgolax_web_read_key_settings(std::string_view text,
                                                                         input::KeyBindings& keys,
                                                                         std::string& error) {
  try {
    keys = input::KeyBindings::parse(text);
    return true;
  } catch (const input::BindingsError& e) {
    error = e.what();
    return false;
  }
}

#include "contract/screen.h"

// The JavaScript half, web_platform.js.
extern "C" {
// Yields to the browser until a frame begins (want_frame: at once when the
// last began a frame period ago or more), a key event arrives (wake_on_key;
// and then also online play's network, when watched) or timeout_ms pass
// (< 0: no timeout). Returns 1 when a frame began, 3 for the network.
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
// Puts rows first..end-1 of a 640x350 R G B A picture on the canvas.
void murgolax_web_present(const std::uint8_t* rgba, int first, int end);
// A frame's presents are done; `sample` is the colour number at (240, 285),
// for the page's timing trace.
void murgolax_web_presented(int sample);
// The page's test mode: copies the page's key script into `text` (at most
// `size` bytes) and returns its length, -1 when the page is not testing.
int murgolax_web_test_script(char* text, int size);
// Nonzero when the test mode's checks ask the program to stop at this key
// read (they type their own keys meanwhile, behind a script of idle reads).
int murgolax_web_test_stop();
// The test mode's script was refused: why, one line.
void murgolax_web_test_refused(const char* message);
// Types a key string of the test mode as the page's key events (pause 1:
// the pause key); returns 0 when no key event of the page gives it.
int murgolax_web_type(int pause, const char* key, int size);
// The choice of the page's opponent control, 0 for two players.
int murgolax_web_opponent();
// The menu keys the page's touch controls offer: `size` letters.
void murgolax_web_menu_keys(const char* letters, int size);
// Reads the pads connected into `out`, four numbers a pad (its index, its
// buttons pressed as bits, its left stick's sideways travel and its right
// trigger's travel, both x 32767), at most `most` pads; returns how many,
// or -1 for no new reading (no pad has been seen, or the last reading was
// a moment ago). While a pad is connected, a sleep that a key ends ends
// too when the pads change.
int murgolax_web_read_pads(int* out, int most);
// The page's key settings, as the keys file's text (input/key_bindings.h):
// when they changed since the last call, copies them into `text` (at most
// `size` bytes) and returns their length; -1 when they did not.
int murgolax_web_key_settings(char* text, int size);
// The settings last handed over were taken (an empty message) or refused
// (why, one line).
void murgolax_web_key_settings_read(const char* error);
// Each key read's result: its bytes (none for an empty read).
void murgolax_web_key_read(const char* key, int size);
// Whether the sleeps that keys end also end for online play's network.
void murgolax_web_wake_on_network(int on);
// The program is over (ended 1) or the test mode stopped it (ended 0)
// after `reads` key reads.
void murgolax_web_finish(const std::uint8_t* pixels, const std::uint8_t* palette, int ended,
                         int reads);
}

namespace backends::web {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPixels = contract::kScreenPixels;

// How long an idle polling loop that draws nothing new sleeps between passes
// when no key comes.
constexpr contract::Nanos kIdlePass = 100ms;

// How much earlier than its deadline a wait's timer is set, and the
// shortest stretch slept: browsers fire timers a little late, and a timer
// set from a timer's callback (as each of these is) never sooner than after
// 4 ms. The program's clock may run that much ahead.
constexpr contract::Nanos kTimerSlack = 4ms;

contract::Nanos from_ms(double ms) {
  return contract::Nanos(static_cast<contract::Nanos::rep>(ms * 1e6));
}

double to_ms(contract::Nanos t) {
  return t == contract::kForever ? -1.0 : static_cast<double>(t.count()) / 1e6;
}

// Whether n bytes are equal, a 64-bit word at a time: this build's memcmp
// goes byte by byte, and the screen is compared on every wait.
bool same_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// 0xRRGGBB as one R G B A pixel in a little-endian word.
std::uint32_t rgba_of(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFFU) | (rgb & 0xFF00U) | ((rgb & 0xFFU) << 16) | 0xFF000000U;
}

}  // namespace

WebPlatform::WebPlatform() : rgba_(kPixels) {
  const int size = murgolax_web_test_script(nullptr, 0);
  if (size < 0) return;
  std::string text(static_cast<std::size_t>(size), '\0');
  murgolax_web_test_script(text.data(), size);
  std::string error;
  if (!murgolax_web_read_script(text, script_, error)) {
    murgolax_web_test_refused(error.c_str());
    for (;;) sleep(contract::kForever, false, false);
  }
}

contract::Nanos WebPlatform::real_time() const {
  return from_ms(emscripten_get_now());
}

contract::Nanos WebPlatform::now() {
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
                            int modifiers, contract::Nanos t, contract::InputSink& sink) {
  const int source = source_of(code, key);
  if (type == 2) {
    repeats_.release(source, t);
    return false;
  }
  // The browser's own repeats of a battle key that repeats here are dropped.
  if (type == 4 && repeats_.holds(source)) return false;
  contract::KeyEvent event = map_dom_key({key, code, location, static_cast<unsigned>(modifiers)});
  // The page's own controls give the game's keys; the keyboard's may be
  // the players' own.
  if ((modifiers & kOwnControl) == 0) event = keys_.translate(event);
  repeats_.keystroke(source, event, t);
  sink.deliver(event);
  return true;
}

void WebPlatform::take_key_settings() {
  std::array<char, 4096> text{};
  const int size = murgolax_web_key_settings(text.data(), static_cast<int>(text.size()));
  if (size < 0) return;
  if (static_cast<std::size_t>(size) > text.size()) {
    murgolax_web_key_settings_read("the key settings are longer than 4 KiB");
    return;
  }
  std::string error;
  murgolax_web_read_key_settings(std::string_view(text.data(), static_cast<std::size_t>(size)),
                                 keys_, error);
  murgolax_web_key_settings_read(error.c_str());
}

int WebPlatform::drain(contract::InputSink& sink) {
  take_key_settings();
  int delivered = 0;
  char key[32];
  char code[32];
  int location = 0;
  int modifiers = 0;
  const contract::Nanos t = now();
  for (contract::KeyString& key : untyped_) {
    sink.deliver(contract::KeyEvent::keystroke(std::move(key)));
    ++delivered;
  }
  untyped_.clear();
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
  delivered += read_pads(t, sink);
  input::deliver_repeats(repeats_, t, repeat_buffer_, [&](const contract::KeyEvent& repeat) {
    sink.deliver(repeat);
    ++delivered;
  });
  return delivered;
}

int WebPlatform::read_pads(contract::Nanos t, contract::InputSink& sink) {
  std::array<int, 4 * kMostPads> numbers{};
  const int count = murgolax_web_read_pads(numbers.data(), kMostPads);
  if (count < 0) return 0;
  std::vector<PadReading> readings;
  for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(count, kMostPads)); ++i) {
    const int* n = &numbers[4 * i];
    readings.push_back({n[0], static_cast<std::uint32_t>(n[1]), n[2], n[3]});
  }
  pad_keys_.clear();
  pads_.read(readings, t, pad_keys_);
  for (const contract::KeyEvent& key : pad_keys_) sink.deliver(key);
  return static_cast<int>(pad_keys_.size());
}

contract::Nanos WebPlatform::until_repeat(contract::Nanos t) const {
  const contract::Nanos due = repeats_.next_due();
  if (due == contract::kForever) return contract::kForever;
  return std::max(due - t, contract::Nanos(0));
}

bool WebPlatform::differs(contract::ScreenView screen) const {
  return !shown_any_ || *screen.palette != shown_.palette ||
         !same_bytes(screen.pixels, shown_.pixels.data(), kPixels);
}

void WebPlatform::frame(contract::ScreenView screen) {
  frame_end_ = from_ms(murgolax_web_frame_time() + murgolax_web_frame_period());
  if (!differs(screen)) return;
  // Only the bands with a changed row go to the page (all of them when the
  // palette changed): each band is a canvas of its own there, and the
  // browser copies and composites only the canvases drawn on.
  const bool all = !shown_any_ || *screen.palette != shown_.palette;
  std::array<std::uint32_t, 16> colours = contract::palette_rgb(*screen.palette);
  for (std::uint32_t& c : colours) c = rgba_of(c);
  constexpr std::size_t kBandPixels = static_cast<std::size_t>(kBandRows) * contract::kScreenWidth;
  int run = -1;  // the first band of the run of changed bands being collected
  for (int band = 0; band <= kBands; ++band) {
    const std::size_t at = static_cast<std::size_t>(band) * kBandPixels;
    const bool changed =
        band < kBands &&
        (all || !same_bytes(screen.pixels + at, shown_.pixels.data() + at, kBandPixels));
    if (changed) {
      for (std::size_t i = at; i < at + kBandPixels; ++i)
        rgba_[i] = colours[screen.pixels[i] & 15U];
      std::memcpy(shown_.pixels.data() + at, screen.pixels + at, kBandPixels);
      if (run < 0) run = band;
    } else if (run >= 0) {
      murgolax_web_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), run * kBandRows,
                           band * kBandRows);
      run = -1;
    }
  }
  murgolax_web_presented(screen.pixels[285 * contract::kScreenWidth + 240]);
  shown_.palette = *screen.palette;
  shown_any_ = true;
}

bool WebPlatform::sleep(contract::Nanos timeout, bool want_frame, bool wake_on_key) {
  const int woke = murgolax_web_wait(to_ms(timeout), want_frame ? 1 : 0, wake_on_key ? 1 : 0);
  network_woke_ = woke == 3;
  return woke == 1;
}

void WebPlatform::poll(contract::Moment moment, contract::InputSink& sink,
                       contract::ScreenView screen) {
  last_ = screen;
  if (moment == contract::Moment::KeyRead && script_) type_script_step(screen);
  const input::PollPolicy::Step step = policy_.poll(moment, drain(sink) > 0);
  if (step.action == input::PollPolicy::Action::Put) {
    // No frame between the first two puts after a key read: the program's
    // clock runs ahead over both within the frame.
    if (step.hold_frame) frame_end_ = std::max(frame_end_, now() + 2 * contract::kPutTime);
    wait(now() + contract::kPutTime, sink, screen, false);
    return;
  }
  if (step.action == input::PollPolicy::Action::Return) return;
  // Sleep until a key, and until the next frame if the screen has changed.
  // A loop that draws nothing new (the battle reprinting its status line)
  // asks for no frames, which would cost the browser a rendering pass each;
  // it still runs a few passes a second.
  const contract::Nanos t = now();
  const bool changed = differs(screen);
  if (sleep(std::min(until_repeat(t), changed ? contract::kForever : kIdlePass), changed, true)) {
    frame(screen);
  }
  if (drain(sink) > 0) policy_.input_arrived();
}

void WebPlatform::wait_until(contract::Nanos deadline, contract::Moment moment,
                             contract::InputSink& sink, contract::ScreenView screen) {
  last_ = screen;
  if (moment == contract::Moment::Paused && script_) {
    if (std::optional<contract::KeyString> ending = script_->while_paused()) type(*ending);
  }
  policy_.waited(moment);
  wait(deadline, sink, screen, true);
}

void WebPlatform::wait(contract::Nanos deadline, contract::InputSink& sink,
                       contract::ScreenView screen, bool return_on_key) {
  for (;;) {
    if (drain(sink) > 0 && return_on_key) return;
    const contract::Nanos t = now();
    if (t >= deadline) return;
    if (deadline <= frame_end_) {
      // Ends before the frame on its way begins: nothing drawn until then
      // can be seen earlier, so the program's clock runs ahead to it.
      clock_ = deadline;
      return;
    }
    // Keys wake a wait that returns on them, and so do the repeats of held keys.
    const contract::Nanos until_key = return_on_key ? until_repeat(t) : contract::kForever;
    bool frame_began = false;
    if (!differs(screen)) {
      // What is shown is up to date and stays so while the program waits:
      // no frame is needed, only the deadline or a key. Timers fire late;
      // the last stretch runs ahead as within a frame.
      if (deadline - t <= kTimerSlack) {
        clock_ = deadline;
        return;
      }
      const contract::Nanos until_deadline =
          deadline == contract::kForever ? contract::kForever : deadline - t - kTimerSlack;
      frame_began = sleep(std::min(until_deadline, until_key), false, return_on_key);
    } else {
      frame_began = sleep(until_key, true, return_on_key);
    }
    if (frame_began) frame(screen);
    // The caller serves the network next.
    if (network_woke_) return;
  }
}

void WebPlatform::type(const contract::KeyString& key) {
  if (murgolax_web_type(0, key.data(), static_cast<int>(key.size())) == 0) untyped_.push_back(key);
}

void WebPlatform::type_script_step(contract::ScreenView screen) {
  if (murgolax_web_test_stop() != 0) stop(screen, false);
  WebScript::Typed step = script_->at_key_read();
  switch (step.kind) {
    case WebScript::Typed::Kind::Nothing: return;
    case WebScript::Typed::Kind::Key: type(step.key); return;
    case WebScript::Typed::Kind::Pause: murgolax_web_type(1, nullptr, 0); return;
    case WebScript::Typed::Kind::UsedUp: stop(screen, false);
  }
}

int WebPlatform::opponent_choice() const {
  return murgolax_web_opponent();
}

void WebPlatform::show_menu_keys(std::string_view letters) {
  murgolax_web_menu_keys(letters.data(), static_cast<int>(letters.size()));
}

void WebPlatform::key_read(const contract::KeyString& key) {
  murgolax_web_key_read(key.data(), static_cast<int>(key.size()));
}

bool WebPlatform::wake_on_readable(int descriptor) {
  murgolax_web_wake_on_network(descriptor >= 0 ? 1 : 0);
  return true;
}

void WebPlatform::close() {
  // The screen the program last handed over is still its screen now.
  if (last_.pixels != nullptr) stop(last_, true);
  for (;;) sleep(contract::kForever, false, false);
}

void WebPlatform::stop(contract::ScreenView screen, bool ended) {
  murgolax_web_finish(screen.pixels, screen.palette->data(), ended ? 1 : 0,
                      script_ ? static_cast<int>(script_->key_reads()) : 0);
  // Nothing wakes this sleep: the program stays where it is, and the page
  // goes on showing its last picture.
  for (;;) sleep(contract::kForever, false, false);
}

}  // namespace backends::web

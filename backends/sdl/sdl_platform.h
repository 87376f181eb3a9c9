#pragma once
// The window backend: the screen in an SDL2 window, the keyboard from its
// events, the clock from the performance counter.
//
// The screen is presented at most once per display refresh period, whenever
// the program polls or waits and the picture has changed. Nothing is
// presented between those calls, so a drawing becomes visible at the next
// poll or wait; a key the program handles shows within one frame, at the
// program's next key read once the last frame is one period old.
//
// Waiting is done in SDL_WaitEventTimeout, which sleeps until an event, the
// next frame or the deadline; with a descriptor to wake on as well (online
// play's socket), in one poll() of it and the X connection. A program that polls an empty keyboard
// again and again while nothing arrives is put to sleep for up to one frame per poll, so an idle
// polling loop does not keep a core busy.
//
// Closing the window, SIGINT, SIGTERM and SIGHUP make poll() and
// wait_until() throw QuitRequested; a second such signal while the program
// ends has its default effect. A signal ignored when the program started
// (nohup, a background job) stays ignored.
//
// Held battle keys repeat per player (see sdl_keyboard.h) at the desktop's
// delay and rate; the waits wake for the repeats as they fall due. Gamepads
// drive the players too (see sdl_gamepad.h), read once per frame period
// while one is attached.
//
// Timing trace: with MURGOLAX_TRACE=PATH in the environment, one line per
// event is appended to PATH, times in nanoseconds on the clock of now():
//   start <ns> <period>                the window opened; one display refresh
//                                      period in nanoseconds
//   key <ns> <code>                    a keystroke handed to the program
//                                      (code: its first byte, -1 for none)
//   present <ns> <colour> <checksum>   a frame presented: the colour number
//                                      of the pixel named by
//                                      MURGOLAX_TRACE_PIXEL=X,Y (-1 without
//                                      it) and a hash of the screen
// Without MURGOLAX_TRACE nothing is opened and nothing is written; a
// malformed MURGOLAX_TRACE_PIXEL is refused when the window opens.

#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "backends/sdl/sdl_gamepad.h"
#include "backends/sdl/sdl_keyboard.h"
#include "backends/sdl/sdl_present.h"
#include "contract/platform.h"
#include "input/key_bindings.h"
#include "input/key_repeat.h"
#include "input/poll_policy.h"

namespace backends::sdl {

struct WindowOptions {
  bool fullscreen = false;
  std::optional<SDL_Point> size;  // the first window size; else fitted to the desktop
  // Every key repeats as the desktop repeats it (only the key pressed last).
  bool classic_repeat = false;
  std::optional<input::RepeatTiming> repeat;  // else the desktop's
  input::KeyBindings keys;                    // the players' own keys
};

class SdlPlatform final : public contract::Platform {
 public:
  // Opens the window. Throws std::runtime_error when SDL cannot.
  explicit SdlPlatform(const WindowOptions& options = {});
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // KeyRead returns at once when something arrived or the program has been
  // busy since its last read, else after at most one frame. Put holds the
  // program for kPutTime, presenting frames as they fall due.
  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  contract::Nanos now() override;
  // Where the window's events come through X11, which the sleeps can then
  // watch together with `descriptor`.
  bool wake_on_readable(int descriptor) override;
  void set_title_note(const std::string& note) override;
  // Destroys the window and gives the signals back. Polls and waits after it
  // throw QuitRequested.
  void close() override;

  // For tests: the pads, open or not (which player a pad drives), and the window.
  const Gamepads& pads() const { return *pads_; }
  SDL_Window* window() const { return presenter_->window(); }

  // At most this many events are taken from SDL's queue per poll, and at
  // most this many keystrokes handed over: what the program's key queue
  // holds.
  static constexpr int kEventsPerDrain = 128;
  static constexpr std::size_t kKeysPerDrain = contract::kKeyQueueSize;

 private:
  // Handles every waiting event (and `first`, already taken from the queue)
  // and hands the keystrokes to `sink`; returns how many it handed over.
  int drain(contract::InputSink& sink, const SDL_Event* first);
  void handle(const SDL_Event& event, contract::Nanos t);
  void feed_key(const SDL_Event& event, contract::Nanos t);
  void feed_pad(const SDL_Event& event, contract::Nanos t);
  // Keeps at most kKeysPerDrain keystrokes of a batch in actions_, from `before` on.
  void limit_keystrokes(std::size_t before);
  // The platform's own input timers (key repeats) that a sleep must wake for.
  contract::Nanos next_input() const;
  // Queues the key repeats due by `t`.
  void take_repeats(contract::Nanos t);
  // Presents if a frame is due at `t`.
  void frame(contract::ScreenView screen, contract::Nanos t);
  // Waits until `deadline`, presenting as frames fall due; with
  // `return_on_key` it returns as soon as a keystroke was handed over.
  void wait(contract::Nanos deadline, contract::InputSink& sink, contract::ScreenView screen,
            bool return_on_key);
  // Sleeps until `until` or an event, which it then returns in `event`;
  // with Watch::Descriptor also until the descriptor woken on is readable.
  enum class Watch { Window, Descriptor };
  enum class Woken { Event, Descriptor, Time };
  Woken sleep_until(contract::Nanos until, SDL_Event& event, Watch watch);
  // One wait of up to `timeout` for an event or the descriptor.
  Woken wait_with_descriptor(SDL_Event& event, contract::Nanos timeout);
  void ensure_open() const;
  void trace_key(const contract::KeyEvent& event);
  void trace_present(contract::ScreenView screen);

  std::unique_ptr<Presenter> presenter_;
  input::KeyRepeat repeats_;
  SdlKeyboard keys_;
  std::unique_ptr<Gamepads> pads_;
  std::vector<input::TimedKey> repeat_buffer_;
  std::vector<KeyAction> actions_;
  std::size_t batch_keys_ = 0;  // keystrokes in actions_
  Uint64 counter_origin_ = 0;
  Uint64 counter_frequency_ = 1;
  contract::Nanos next_frame_{0};
  contract::Nanos last_present_{0};
  input::PollPolicy policy_;
  bool holding_ = false;  // no frame until the next poll or wait
  bool quit_ = false;
  bool open_ = false;
  std::FILE* trace_ = nullptr;  // the timing trace, when asked for
  int trace_pixel_ = -1;        // the traced pixel's index, -1 for none
  int wake_descriptor_ = -1;    // what the sleeps also wake for, -1 for none
};

}  // namespace backends::sdl

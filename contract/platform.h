#pragma once
// The one contract between the display layer and the machine it runs on.
//
// A backend shows the 640x350 screen through its palette (see screen.h),
// collects keyboard events, keeps time and waits. The three backends: the
// SDL2 window, the browser page, and the headless one with a virtual clock
// used by tests and the replay tool. A platform may also wrap another one
// and add to it (the watch, recording, the computer, online play; see
// platform_layer.h); it sees the same contract.

#include <chrono>
#include <string>

#include "contract/key_event.h"
#include "contract/screen.h"

namespace contract {

using Nanos = std::chrono::nanoseconds;
inline constexpr Nanos kForever = Nanos::max();

// Why the program hands control to the platform.
enum class Moment {
  KeyRead,  // the non-blocking key read is about to take a key
  Delay,    // a delay loop is running
  Paused,   // the program is paused and waits for the key that ends it
  Put,      // an exclusive-or put just finished (a pacing point for beams)
};

// Thrown by a backend from poll() or wait_until() when the user asks to quit
// (window closed, SIGINT/SIGTERM). It unwinds the game from wherever it waits.
struct QuitRequested {};

class Platform {
 public:
  virtual ~Platform() = default;

  // Deliver the input that has arrived into `sink` and present the screen if
  // it is due. Returns promptly.
  virtual void poll(Moment moment, InputSink& sink, ScreenView screen) = 0;

  // Wait until now() reaches `deadline` (kForever: until input arrives),
  // delivering input and presenting meanwhile. May return early as soon as
  // any event was delivered.
  virtual void wait_until(Nanos deadline, Moment moment, InputSink& sink, ScreenView screen) = 0;

  // The key read has taken `key` from the key queue ("" when none waited).
  // Every read reports here, in order: the sequence of these results decides
  // everything the program draws, which is what recording and online play
  // hand on.
  virtual void key_read(const KeyString& key) { static_cast<void>(key); }

  // The platform clock, from an arbitrary origin.
  virtual Nanos now() = 0;

  // From now on the sleeps of poll() and wait_until() also end when
  // `descriptor` (a socket the caller serves between the calls) has data to
  // read, and the call returns as if input had arrived; a put's hold is not
  // cut short. False when this platform cannot do that (it does not really
  // sleep, or waits where a descriptor cannot be watched): the caller then
  // waits for its descriptor itself. -1 watches none again.
  virtual bool wake_on_readable(int descriptor) {
    static_cast<void>(descriptor);
    return false;
  }

  // A few words for the window's title bar after the program's name (""
  // for none), such as how many spectators an online match has. A
  // platform that wraps another passes them on.
  virtual void set_title_note(const std::string& note) { static_cast<void>(note); }

  // The program ends: hand the display and keyboard back.
  virtual void close() = 0;
};

}  // namespace contract

#pragma once
// The one contract between the display layer and the machine it runs on.
//
// A backend shows the 640x350 screen through its palette (EGA colour values,
// see ega_colour.h), collects keyboard events, keeps time and waits. The
// backends: the SDL2 window and the headless one with a virtual clock used by
// tests and the replay tool. A platform may also wrap another one and add to
// it (recording, online play); it sees the same contract.

#include <array>
#include <chrono>
#include <cstdint>

#include "contract/key_event.h"

namespace platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;

using Nanos = std::chrono::nanoseconds;
inline constexpr Nanos kForever = Nanos::max();

// A read-only look at the screen: one colour number (0..15) per pixel, row by
// row, and the 16 palette values (0..63, EGA layout) they are shown through.
struct ScreenView {
  const std::uint8_t* pixels;
  const std::array<std::uint8_t, 16>* palette;
};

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

  // The program ends: hand the display and keyboard back.
  virtual void close() = 0;
};

}  // namespace platform

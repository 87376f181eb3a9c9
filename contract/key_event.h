#pragma once
// What the keyboard hands to the program, one event per keystroke.

#include <cstddef>
#include <string>

namespace contract {

// A key string: "" (nothing), one character, or NUL followed by a scan code.
using KeyString = std::string;

// How many keystrokes the program's key queue holds, as a PC keyboard's
// buffer: a backend hands over no more at once, since the rest would be lost.
inline constexpr std::size_t kKeyQueueSize = 15;

struct KeyEvent {
  enum class Kind {
    Key,    // an ordinary keystroke; `key` may be empty (a key with no key string)
    Pause,  // Ctrl+Num Lock or the Pause key
    Break,  // Ctrl+Break, Ctrl+Pause, Ctrl+Scroll Lock
    Shift,  // Shift or Ctrl alone: produces nothing, passes through a pause
    Lock,   // Insert, Caps/Num/Scroll Lock, Alt: swallowed while paused, never end a pause
  };
  Kind kind = Kind::Key;
  KeyString key;  // for Key and Lock (Insert gives NUL+82); empty otherwise

  static KeyEvent keystroke(KeyString k) { return {Kind::Key, std::move(k)}; }
};

// Receives keyboard events as the platform collects them.
class InputSink {
 public:
  virtual void deliver(const KeyEvent& event) = 0;

 protected:
  ~InputSink() = default;
};

}  // namespace contract

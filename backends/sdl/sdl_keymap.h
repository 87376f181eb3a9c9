#pragma once
// Turns SDL keyboard events into the keystrokes of a PC keyboard.
//
// A key that produces a character gives that character; it is taken from
// SDL_TEXTINPUT so that keyboard layouts work. SDL sends the SDL_KEYDOWN of a
// keystroke first and its SDL_TEXTINPUT after it, with nothing linking the
// two, so a key that may produce text is held back until its text arrives;
// if the next key event or the end of the batch comes first, the key gets its
// mapping without text (the scan-code string of the extended-key table, or
// nothing). Every keystroke thus becomes exactly one KeyEvent.
//
// Alt+Enter toggles full screen and never reaches the program.
//
// The mapper is pure: it knows nothing of windows or time and is fed
// SDL_Event values, so it can be driven by synthetic events.

#include <SDL2/SDL_events.h>

#include <optional>
#include <vector>

#include "contract/key_event.h"

namespace backends::sdl {

struct KeyAction {
  enum class Type {
    Deliver,           // hand `event` to the program
    ToggleFullscreen,  // Alt+Enter
  };
  Type type = Type::Deliver;
  contract::KeyEvent event;

  static KeyAction deliver(contract::KeyEvent e) { return {Type::Deliver, std::move(e)}; }
  static KeyAction toggle_fullscreen() { return {Type::ToggleFullscreen, {}}; }
};

class KeyMapper {
 public:
  // Takes one event; events other than key down/up and text input are
  // ignored. Appends what the event completes to `out`.
  void feed(const SDL_Event& event, std::vector<KeyAction>& out);

  // The end of an event batch: a key still waiting for its text gets its
  // mapping without text.
  void end_batch(std::vector<KeyAction>& out);

  bool waiting_for_text() const { return pending_.has_value(); }

 private:
  void key_down(const SDL_Keysym& key, bool repeat, std::vector<KeyAction>& out);
  void text(const char* utf8, std::vector<KeyAction>& out);
  void flush(std::vector<KeyAction>& out);

  std::optional<SDL_Keysym> pending_;  // a key down waiting for its text
  bool swallow_text_ = false;          // the last key down was complete without text
};

// The keystroke a key down gives when no text comes with it (for keys that
// produce text, what they give without their text: the scan-code string of
// their Alt form, or nothing).
contract::KeyEvent key_without_text(const SDL_Keysym& key);

}  // namespace backends::sdl

#pragma once
// The window's keyboard: SDL key events into keystrokes (KeyMapper), the
// players' own keys made the game's (KeyBindings), with the held battle keys
// repeated by the platform for each player on its own (KeyRepeat) instead
// of by the desktop.
//
// A key down whose keystroke is a battle key (see battle_key_player) is
// held in the repeat model until its key up; the desktop's repeats of a
// held battle key, and their text, are dropped. Every other key keeps the
// desktop's repeat. With classic repeat nothing is held and every key
// repeats as the desktop repeats it: the key pressed last.
//
// Pure like the mapper: fed SDL_Event values with their times on the
// platform's clock.

#include <SDL2/SDL_events.h>

#include <optional>
#include <vector>

#include "backends/sdl/sdl_keymap.h"
#include "input/key_bindings.h"
#include "input/key_repeat.h"

namespace backends::sdl {

class SdlKeyboard {
 public:
  // `repeats` is shared with the pads and outlives the keyboard; a key
  // `keys` binds reaches the game as the key it stands for.
  SdlKeyboard(input::KeyRepeat& repeats, bool classic_repeat,
              const input::KeyBindings& keys = input::KeyBindings());

  // Key down/up, text input and focus loss, at `t`; other events are ignored.
  void feed(const SDL_Event& event, contract::Nanos t, std::vector<KeyAction>& out);
  // The end of an event batch (see KeyMapper::end_batch).
  void end_batch(std::vector<KeyAction>& out);
  bool waiting_for_text() const { return mapper_.waiting_for_text(); }

 private:
  // The players' own keys among out[from..] made the keys they stand for.
  void bind(std::vector<KeyAction>& out, std::size_t from) const;
  // The key down `scancode`, at `t`, made the keystroke `out[at]` (if there
  // is one): the repeats hear of it (KeyRepeat::keystroke).
  void attribute(SDL_Scancode scancode, contract::Nanos t, const std::vector<KeyAction>& out,
                 std::size_t at);

  struct Pending {
    SDL_Scancode scancode;
    contract::Nanos time;
  };

  input::KeyRepeat& repeats_;
  bool classic_;
  input::KeyBindings keys_;
  KeyMapper mapper_;
  std::optional<Pending> pending_;  // the key down the mapper holds for its text
  bool drop_text_ = false;          // the text of a dropped desktop repeat may follow
};

}  // namespace backends::sdl

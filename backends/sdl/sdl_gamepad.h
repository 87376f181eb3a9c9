#pragma once
// Gamepads through SDL's game controller API (its mapping database, plus
// SDL_GAMECONTROLLERCONFIG or a file named by SDL_GAMECONTROLLERCONFIG_FILE).
//
// The first pad connected drives player 1 (the top tank), the second player
// 2; a pad plugged in later takes a free player, a pad pulled out frees its
// player (for a pad without one, if there is). The player is set on the pad
// so that pads with lights show it.
//
// One fixed mapping, whatever screen runs (kPadBindings in
// contract/controls.h): the D-pad, the left stick, the south button and the
// right trigger hold the player's battle keys, the other buttons give one
// keystroke per press.
//
// SDL's own reading of the pads is turned off (SDL_HINT_AUTO_UPDATE_JOYSTICKS):
// with it SDL_WaitEventTimeout wakes every millisecond while a pad is
// attached. The platform reads them instead on its own schedule: once per
// frame period while a pad is open, else every kHotplugCheck to see new ones.

#include <SDL2/SDL.h>

#include <chrono>
#include <optional>
#include <vector>

#include "backends/sdl/sdl_keymap.h"
#include "contract/controls.h"
#include "input/key_repeat.h"

namespace backends::sdl {

class Gamepads {
 public:
  // Starts SDL's game controller subsystem (SDL's video must be up); without
  // it the game simply has no pads. `repeats` is shared with the keyboard.
  Gamepads(input::KeyRepeat& repeats, contract::Nanos frame_period);
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Controller events (device added or removed, buttons, axes) at `t`;
  // appends the keystrokes they give. Other events are ignored.
  void handle(const SDL_Event& event, contract::Nanos t, std::vector<KeyAction>& out);
  // Reads the pads if due at `t`: their changes come as events.
  void update(contract::Nanos t);
  // When the next reading is due; kForever without the subsystem.
  contract::Nanos next_update() const { return next_update_; }

  // The player that the pad with SDL instance `id` drives: none for a pad
  // without one, or no such pad.
  std::optional<contract::Player> player_of(SDL_JoystickID id) const;

  static constexpr contract::Nanos kHotplugCheck{std::chrono::milliseconds(500)};

 private:
  struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    std::optional<contract::Player> player;
    int stick = 0;  // -1 left, 0 centre, 1 right
    bool trigger = false;
  };

  void added(int device_index);
  void removed(SDL_JoystickID id, contract::Nanos t);
  void control(Pad& pad, contract::PadControl control, bool down, contract::Nanos t,
               std::vector<KeyAction>& out);
  void axis(Pad& pad, Uint8 axis, int value, contract::Nanos t, std::vector<KeyAction>& out);
  Pad* find(SDL_JoystickID id);
  int source(const Pad& pad, contract::PadControl control) const;

  input::KeyRepeat& repeats_;
  contract::Nanos frame_period_;
  contract::Nanos next_update_ = contract::kForever;
  bool started_ = false;
  std::vector<Pad> pads_;
};

}  // namespace backends::sdl

#pragma once
// Gamepads through SDL's game controller API (its mapping database, plus
// SDL_GAMECONTROLLERCONFIG or a file named by SDL_GAMECONTROLLERCONFIG_FILE).
//
// Which player each pad drives and what its controls give: input::Pads
// (input/pads.h). The player is set on the pad so that pads with lights
// show it.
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
#include "input/pads.h"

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
  void added(int device_index);
  void removed(SDL_JoystickID id, contract::Nanos t);
  void show_player(SDL_JoystickID id);

  input::Pads pads_;
  contract::Nanos frame_period_;
  contract::Nanos next_update_ = contract::kForever;
  bool started_ = false;
  std::vector<SDL_GameController*> open_;
};

}  // namespace backends::sdl

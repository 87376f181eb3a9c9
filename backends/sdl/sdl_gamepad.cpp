#include "backends/sdl/sdl_gamepad.h"

#include <algorithm>
#include <optional>

namespace backends::sdl {

namespace {

// The pad control of an SDL button, if the game uses it.
std::optional<contract::PadControl> control_of(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return contract::PadControl::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return contract::PadControl::DpadRight;
    case SDL_CONTROLLER_BUTTON_A: return contract::PadControl::South;
    case SDL_CONTROLLER_BUTTON_START: return contract::PadControl::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return contract::PadControl::Back;
    case SDL_CONTROLLER_BUTTON_X: return contract::PadControl::West;
    case SDL_CONTROLLER_BUTTON_Y: return contract::PadControl::North;
    case SDL_CONTROLLER_BUTTON_B: return contract::PadControl::East;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return contract::PadControl::LeftShoulder;
    default: return std::nullopt;
  }
}

// SDL's player index of a pad: 0 or 1, -1 for none.
int player_index(std::optional<contract::Player> player) {
  return player ? static_cast<int>(contract::index_of(*player)) : -1;
}

}  // namespace

Gamepads::Gamepads(input::KeyRepeat& repeats, contract::Nanos frame_period)
    : pads_(repeats), frame_period_(frame_period) {
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  started_ = true;
  next_update_ = contract::Nanos(0);
}

Gamepads::~Gamepads() {
  for (SDL_GameController* controller : open_) SDL_GameControllerClose(controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::update(contract::Nanos t) {
  if (!started_ || t < next_update_) return;
  SDL_GameControllerUpdate();
  next_update_ = t + (pads_.empty() ? kHotplugCheck : frame_period_);
}

std::optional<contract::Player> Gamepads::player_of(SDL_JoystickID id) const {
  return pads_.player_of(id);
}

void Gamepads::show_player(SDL_JoystickID id) {
  if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(id))
    SDL_GameControllerSetPlayerIndex(controller, player_index(pads_.player_of(id)));
}

void Gamepads::added(int device_index) {
  if (SDL_IsGameController(device_index) != SDL_TRUE) return;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.connected(id)) {
    // Already open (announced twice): give back the extra reference.
    SDL_GameControllerClose(controller);
    return;
  }
  open_.push_back(controller);
  pads_.connect(id);
  show_player(id);
  // Read each frame from now on.
  next_update_ = std::min(next_update_, contract::Nanos(0));
}

void Gamepads::removed(SDL_JoystickID id, contract::Nanos t) {
  if (!pads_.connected(id)) return;
  const std::optional<int> heir = pads_.disconnect(id, t);
  std::erase_if(open_, [id](SDL_GameController* c) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != id) return false;
    SDL_GameControllerClose(c);
    return true;
  });
  if (heir) show_player(*heir);
}

void Gamepads::handle(const SDL_Event& event, contract::Nanos t, std::vector<KeyAction>& out) {
  std::vector<contract::KeyEvent> keys;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: added(event.cdevice.which); return;
    case SDL_CONTROLLERDEVICEREMOVED: removed(event.cdevice.which, t); return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const std::optional<contract::PadControl> c = control_of(event.cbutton.button))
        pads_.control(event.cbutton.which, *c, event.type == SDL_CONTROLLERBUTTONDOWN, t, keys);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        pads_.stick(event.caxis.which, event.caxis.value, t, keys);
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        pads_.trigger(event.caxis.which, event.caxis.value, t, keys);
      break;
    default: return;
  }
  for (contract::KeyEvent& key : keys) out.push_back(KeyAction::deliver(std::move(key)));
}

}  // namespace backends::sdl

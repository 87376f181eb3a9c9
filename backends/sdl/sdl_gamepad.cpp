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

// Pads' sources in the repeat model lie above every keyboard scan code.
constexpr int kFirstPadSource = 1 << 16;
constexpr int kPadSlots = 4096;

// SDL's player index of a pad: 0 or 1, -1 for none.
int player_index(std::optional<contract::Player> player) {
  return player ? static_cast<int>(contract::index_of(*player)) : -1;
}

}  // namespace

Gamepads::Gamepads(input::KeyRepeat& repeats, contract::Nanos frame_period)
    : repeats_(repeats), frame_period_(frame_period) {
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  started_ = true;
  next_update_ = contract::Nanos(0);
}

Gamepads::~Gamepads() {
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::update(contract::Nanos t) {
  if (!started_ || t < next_update_) return;
  SDL_GameControllerUpdate();
  next_update_ = t + (pads_.empty() ? kHotplugCheck : frame_period_);
}

std::optional<contract::Player> Gamepads::player_of(SDL_JoystickID id) const {
  for (const Pad& pad : pads_) {
    if (pad.id == id) return pad.player;
  }
  return std::nullopt;
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

int Gamepads::source(const Pad& pad, contract::PadControl control) const {
  return kFirstPadSource + (pad.id % kPadSlots) * contract::kPadControls +
         static_cast<int>(control);
}

void Gamepads::added(int device_index) {
  if (SDL_IsGameController(device_index) != SDL_TRUE) return;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (find(id) != nullptr) {
    // Already open (announced twice): give back the extra reference.
    SDL_GameControllerClose(controller);
    return;
  }
  std::optional<contract::Player> player;
  for (contract::Player p : contract::kPlayers) {
    if (std::none_of(pads_.begin(), pads_.end(), [p](const Pad& o) { return o.player == p; })) {
      player = p;
      break;
    }
  }
  pads_.push_back({controller, id, player});
  SDL_GameControllerSetPlayerIndex(controller, player_index(player));
  // Read each frame from now on.
  next_update_ = std::min(next_update_, contract::Nanos(0));
}

void Gamepads::removed(SDL_JoystickID id, contract::Nanos t) {
  Pad* pad = find(id);
  if (pad == nullptr) return;
  for (const contract::PadBinding& binding : contract::kPadBindings)
    repeats_.release(source(*pad, binding.control), t);
  const std::optional<contract::Player> freed = pad->player;
  SDL_GameControllerClose(pad->controller);
  std::erase_if(pads_, [id](const Pad& p) { return p.id == id; });
  if (!freed) return;
  for (Pad& other : pads_) {
    if (!other.player) {
      other.player = freed;
      SDL_GameControllerSetPlayerIndex(other.controller, player_index(freed));
      return;
    }
  }
}

void Gamepads::control(Pad& pad, contract::PadControl control, bool down, contract::Nanos t,
                       std::vector<KeyAction>& out) {
  const contract::PadBinding& binding = contract::pad_binding(control);
  if (!binding.action) {
    if (down)
      out.push_back(
          KeyAction::deliver(contract::KeyEvent::keystroke(contract::KeyString(binding.key))));
    return;
  }
  const int src = source(pad, control);
  if (!down) {
    repeats_.release(src, t);
    return;
  }
  const contract::KeyString key(contract::player_key(*pad.player, *binding.action));
  out.push_back(KeyAction::deliver(contract::KeyEvent::keystroke(key)));
  repeats_.press(src, *pad.player, key, t);
}

void Gamepads::axis(Pad& pad, Uint8 axis, int value, contract::Nanos t,
                    std::vector<KeyAction>& out) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    const int stick = contract::stick_side(pad.stick, value);
    if (stick == pad.stick) return;
    const auto side = [](int s) {
      return s < 0 ? contract::PadControl::StickLeft : contract::PadControl::StickRight;
    };
    if (pad.stick != 0) control(pad, side(pad.stick), false, t, out);
    pad.stick = stick;
    if (stick != 0) control(pad, side(stick), true, t, out);
    return;
  }
  if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
    const bool pulled = contract::trigger_pulled(pad.trigger, value);
    if (pulled == pad.trigger) return;
    pad.trigger = pulled;
    control(pad, contract::PadControl::RightTrigger, pulled, t, out);
  }
}

void Gamepads::handle(const SDL_Event& event, contract::Nanos t, std::vector<KeyAction>& out) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: added(event.cdevice.which); return;
    case SDL_CONTROLLERDEVICEREMOVED: removed(event.cdevice.which, t); return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = find(event.cbutton.which);
      if (pad == nullptr || !pad->player) return;
      if (const std::optional<contract::PadControl> c = control_of(event.cbutton.button)) {
        control(*pad, *c, event.type == SDL_CONTROLLERBUTTONDOWN, t, out);
      }
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = find(event.caxis.which);
      if (pad == nullptr || !pad->player) return;
      axis(*pad, event.caxis.axis, event.caxis.value, t, out);
      return;
    }
    default: return;
  }
}

}  // namespace backends::sdl

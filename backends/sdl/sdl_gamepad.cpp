#include "backends/sdl/sdl_gamepad.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// A player's battle keys: left, right, fire.
constexpr std::array<std::array<const char*, 3>, 2> kBattleKeys = {
    {{",", ".", " "}, {"4", "6", "0"}}};

// The menu key of a button, or null.
const char* menu_key(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_START: return "P";
    case SDL_CONTROLLER_BUTTON_BACK: return "Q";
    case SDL_CONTROLLER_BUTTON_X: return "C";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_B: return "N";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "I";
    default: return nullptr;
  }
}

// Pads' sources in the repeat model lie above every keyboard scan code.
constexpr int kFirstPadSource = 1 << 16;
constexpr int kControls = 8;
constexpr int kPadSlots = 4096;

}  // namespace

Gamepads::Gamepads(KeyRepeat& repeats, Nanos frame_period)
    : repeats_(repeats), frame_period_(frame_period) {
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  started_ = true;
  next_update_ = Nanos(0);
}

Gamepads::~Gamepads() {
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::update(Nanos t) {
  if (!started_ || t < next_update_) return;
  SDL_GameControllerUpdate();
  next_update_ = t + (pads_.empty() ? kHotplugCheck : frame_period_);
}

int Gamepads::player_of(SDL_JoystickID id) const {
  for (const Pad& pad : pads_) {
    if (pad.id == id) return pad.player;
  }
  return -1;
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

int Gamepads::source(const Pad& pad, Control control) const {
  return kFirstPadSource + (pad.id % kPadSlots) * kControls + control;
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
  int player = -1;
  for (int p : {0, 1}) {
    if (std::none_of(pads_.begin(), pads_.end(), [p](const Pad& o) { return o.player == p; })) {
      player = p;
      break;
    }
  }
  pads_.push_back({controller, id, player});
  SDL_GameControllerSetPlayerIndex(controller, player);
  // Read each frame from now on.
  next_update_ = std::min(next_update_, Nanos(0));
}

void Gamepads::removed(SDL_JoystickID id, Nanos t) {
  Pad* pad = find(id);
  if (pad == nullptr) return;
  for (int c = DpadLeft; c <= FireTrigger; ++c) {
    repeats_.release(source(*pad, static_cast<Control>(c)), t);
  }
  const int freed = pad->player;
  SDL_GameControllerClose(pad->controller);
  std::erase_if(pads_, [id](const Pad& p) { return p.id == id; });
  if (freed < 0) return;
  for (Pad& other : pads_) {
    if (other.player < 0) {
      other.player = freed;
      SDL_GameControllerSetPlayerIndex(other.controller, freed);
      return;
    }
  }
}

void Gamepads::hold(Pad& pad, Control control, bool down, Nanos t, std::vector<KeyAction>& out) {
  const int src = source(pad, control);
  if (!down) {
    repeats_.release(src, t);
    return;
  }
  const int which = control == DpadLeft || control == StickLeft     ? 0
                    : control == DpadRight || control == StickRight ? 1
                                                                    : 2;
  const KeyString key =
      kBattleKeys[static_cast<std::size_t>(pad.player)][static_cast<std::size_t>(which)];
  out.push_back(KeyAction::deliver(KeyEvent::keystroke(key)));
  repeats_.press(src, pad.player, key, t);
}

void Gamepads::button(Pad& pad, Uint8 button, bool down, Nanos t, std::vector<KeyAction>& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: hold(pad, DpadLeft, down, t, out); return;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: hold(pad, DpadRight, down, t, out); return;
    case SDL_CONTROLLER_BUTTON_A: hold(pad, FireButton, down, t, out); return;
    default: break;
  }
  if (const char* key = menu_key(button); key != nullptr && down) {
    out.push_back(KeyAction::deliver(KeyEvent::keystroke(key)));
  }
}

void Gamepads::axis(Pad& pad, Uint8 axis, int value, Nanos t, std::vector<KeyAction>& out) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    // Past kStickOn the stick is pushed; it stays so until back within kStickOff.
    int stick = pad.stick;
    if (value <= -kStickOn) stick = -1;
    if (value >= kStickOn) stick = 1;
    if (std::abs(value) < kStickOff) stick = 0;
    if (stick == pad.stick) return;
    if (pad.stick != 0) hold(pad, pad.stick < 0 ? StickLeft : StickRight, false, t, out);
    pad.stick = stick;
    if (stick != 0) hold(pad, stick < 0 ? StickLeft : StickRight, true, t, out);
    return;
  }
  if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
    const bool pressed = pad.trigger ? value > kTriggerOff : value >= kTriggerOn;
    if (pressed == pad.trigger) return;
    pad.trigger = pressed;
    hold(pad, FireTrigger, pressed, t, out);
  }
}

void Gamepads::handle(const SDL_Event& event, Nanos t, std::vector<KeyAction>& out) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: added(event.cdevice.which); return;
    case SDL_CONTROLLERDEVICEREMOVED: removed(event.cdevice.which, t); return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = find(event.cbutton.which);
      if (pad == nullptr || pad->player < 0) return;
      button(*pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN, t, out);
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = find(event.caxis.which);
      if (pad == nullptr || pad->player < 0) return;
      axis(*pad, event.caxis.axis, event.caxis.value, t, out);
      return;
    }
    default: return;
  }
}

}  // namespace platform

#pragma once
// A pad as SDL's virtual joystick driver makes one: every game controller
// button and axis, mapped one to one. Shared by the pad tests and the CPU
// benchmark that runs the game with pads attached.

#include <SDL2/SDL.h>

namespace test_support {

// Attaches one virtual pad; its device index, or -1 when SDL cannot.
inline int attach_virtual_pad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace test_support

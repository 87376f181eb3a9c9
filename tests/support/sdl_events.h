#pragma once
// SDL events as a window gets them, built for the tests of the SDL backend's
// keyboard: keys pressed, repeated and released, text typed, focus lost.

#include <SDL2/SDL.h>

#include <cstdio>

namespace test_support::sdl_events {

inline SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                     bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}
inline SDL_Event down(SDL_Scancode s, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return key(SDL_KEYDOWN, s, sym, mod);
}
// The desktop's repeat of a held key.
inline SDL_Event repeat(SDL_Scancode s, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return key(SDL_KEYDOWN, s, sym, mod, true);
}
inline SDL_Event up(SDL_Scancode s, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return key(SDL_KEYUP, s, sym, mod);
}
inline SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}
inline SDL_Event focus_lost() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

}  // namespace test_support::sdl_events

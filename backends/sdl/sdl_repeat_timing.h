#pragma once
// The desktop's key repeat delay and rate, for the platform's own repeats.

#include <SDL2/SDL_video.h>

#include "input/key_repeat.h"

namespace backends::sdl {

// What the X server of `window` says (XKB's auto-repeat of the core
// keyboard); where it says nothing (another video driver, no XKB, values out
// of reason) 500 ms and 30 per second.
input::RepeatTiming desktop_repeat_timing(SDL_Window* window);

}  // namespace backends::sdl

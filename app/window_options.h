#pragma once
// What the command line asks of the window.

#include "app/game_options.h"
#include "backends/sdl/sdl_platform.h"

namespace app {

inline platform::WindowOptions window_options(const GameOptions& options) {
  platform::WindowOptions window;
  window.fullscreen = options.fullscreen;
  if (options.window) window.size = SDL_Point{options.window->width, options.window->height};
  window.classic_repeat = options.classic_repeat;
  return window;
}

}  // namespace app

#pragma once
// What the command line asks of the window.

#include "app/game_options.h"
#include "backends/sdl/sdl_platform.h"

namespace app {

inline backends::sdl::WindowOptions window_options(const GameOptions& options) {
  backends::sdl::WindowOptions window;
  window.fullscreen = options.fullscreen;
  if (options.window) window.size = SDL_Point{options.window->width, options.window->height};
  window.classic_repeat = options.classic_repeat;
  return window;
}

}  // namespace app

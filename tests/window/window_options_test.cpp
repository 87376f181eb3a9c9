// What the command line asks of the window, on SDL's dummy video driver.
#include <gtest/gtest.h>

#include "backends/sdl/sdl_platform.h"

namespace {

TEST(WindowOptionsTest, TheFirstSizeAndFullscreenAreTheOnesAskedFor) {
  {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    backends::sdl::WindowOptions options;
    options.size = SDL_Point{800, 600};
    backends::sdl::SdlPlatform window(options);
    int w = 0, h = 0;
    SDL_GetWindowSize(window.window(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(SDL_GetWindowFlags(window.window()) & SDL_WINDOW_FULLSCREEN, 0u);
  }
  {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // SDL_Quit forgot it
    backends::sdl::WindowOptions options;
    options.fullscreen = true;
    backends::sdl::SdlPlatform window(options);
    EXPECT_EQ(SDL_GetWindowFlags(window.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  }
}

}  // namespace

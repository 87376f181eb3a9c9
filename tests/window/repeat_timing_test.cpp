// The desktop's key repeat delay and rate, read from a real X server (a
// virtual one started here) after `xset r rate` set them, and the limits
// beyond which the platform keeps its own defaults.
#include "backends/sdl/sdl_repeat_timing.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/virtual_x.h"

namespace {

using std::chrono::milliseconds;
using test_support::on_path;
using test_support::VirtualX;

TEST(DesktopRepeatTiming, ReadFromTheXServerWithinItsLimits) {
  if (!on_path("Xvfb") || !on_path("xset")) GTEST_SKIP() << "needs Xvfb and xset";
  const VirtualX x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("repeat", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();

  const input::RepeatTiming defaults;
  const struct {
    int delay_ms;  // xset r rate DELAY RATE
    int rate;      // repeats per second: the server keeps 1000 / RATE ms
    contract::Nanos want_delay;
    contract::Nanos want_interval;
  } cases[] = {
      {300, 40, milliseconds(300), milliseconds(25)},
      {660, 25, milliseconds(660), milliseconds(40)},
      {50, 200, milliseconds(50), milliseconds(5)},       // both at their lower limits
      {5000, 1, milliseconds(5000), milliseconds(1000)},  // both at their upper limits
      {49, 30, defaults.delay, milliseconds(33)},         // delay below the limit
      {5001, 30, defaults.delay, milliseconds(33)},       // delay above it
      {400, 250, milliseconds(400), defaults.interval},   // an interval of 4 ms
  };
  for (const auto& c : cases) {
    const std::string command = "xset -display " + x.display() + " r rate " +
                                std::to_string(c.delay_ms) + " " + std::to_string(c.rate);
    ASSERT_EQ(test_support::run({"xset", "-display", x.display(), "r", "rate",
                                 std::to_string(c.delay_ms), std::to_string(c.rate)})
                  .status,
              0)
        << command;
    const input::RepeatTiming timing = backends::sdl::desktop_repeat_timing(window);
    EXPECT_EQ(timing.delay, c.want_delay) << command;
    EXPECT_EQ(timing.interval, c.want_interval) << command;
  }
  // No window to ask: the defaults.
  const input::RepeatTiming none = backends::sdl::desktop_repeat_timing(nullptr);
  EXPECT_EQ(none.delay, defaults.delay);
  EXPECT_EQ(none.interval, defaults.interval);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace

// The desktop's key repeat delay and rate, read from a real X server (a
// virtual one started here) after `xset r rate` set them, and the limits
// beyond which the platform keeps its own defaults.
#include "backends/sdl/sdl_repeat_timing.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using std::chrono::milliseconds;

bool on_path(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Xvfb on a display of its own choosing, until the end of the test. It must
// not reset when its last client goes: xset's settings would go with it.
class VirtualX {
 public:
  VirtualX() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    if (pid_ > 0 && ::poll(&ready, 1, 10'000) == 1 && read(fds[0], number, sizeof number - 1) > 0) {
      display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    close(fds[0]);
  }
  ~VirtualX() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(DesktopRepeatTiming, ReadFromTheXServerWithinItsLimits) {
  if (!on_path("Xvfb") || !on_path("xset")) GTEST_SKIP() << "needs Xvfb and xset";
  const VirtualX x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("repeat", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();

  const platform::RepeatTiming defaults;
  const struct {
    int delay_ms;  // xset r rate DELAY RATE
    int rate;      // repeats per second: the server keeps 1000 / RATE ms
    platform::Nanos want_delay;
    platform::Nanos want_interval;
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
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const platform::RepeatTiming timing = platform::desktop_repeat_timing(window);
    EXPECT_EQ(timing.delay, c.want_delay) << command;
    EXPECT_EQ(timing.interval, c.want_interval) << command;
  }
  // No window to ask: the defaults.
  const platform::RepeatTiming none = platform::desktop_repeat_timing(nullptr);
  EXPECT_EQ(none.delay, defaults.delay);
  EXPECT_EQ(none.interval, defaults.interval);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace

// The window's sleeps wake for a descriptor as for its own events (online
// play's socket), on a real X server started here: a wait ends when the
// descriptor has data and not before, a put's hold is not cut short, and
// once told -1 the sleeps are the window's own again.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_x.h"

namespace {

using namespace std::chrono_literals;
using contract::Moment;
using contract::Nanos;

struct Sink final : contract::InputSink {
  void deliver(const contract::KeyEvent&) override {}
};

class WakeOnReadable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::on_path("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds_), 0);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    backends::sdl::WindowOptions options;
    options.size = SDL_Point{320, 240};
    // Servers started at the same moment by other tests may race for a
    // display number and lose it: a few tries.
    std::string why = "Xvfb did not start";
    for (int attempt = 0; attempt < 5 && !window_; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(100ms * attempt);
      x_ = std::make_unique<test_support::VirtualX>();
      if (x_->display().empty()) continue;
      setenv("DISPLAY", x_->display().c_str(), 1);
      try {
        window_ = std::make_unique<backends::sdl::SdlPlatform>(options);
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
    ASSERT_TRUE(window_) << why;
  }
  void TearDown() override {
    window_.reset();
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
    x_.reset();
  }

  // How long `wait_until` of `span` took.
  Nanos wait(Nanos span, Moment moment = Moment::Delay) {
    const Nanos start = window_->now();
    window_->wait_until(start + span, moment, sink_, view());
    return window_->now() - start;
  }
  void send() const { ASSERT_EQ(write(fds_[1], "x", 1), 1); }
  void take() const {
    char byte = 0;
    ASSERT_EQ(read(fds_[0], &byte, 1), 1);
  }
  contract::ScreenView view() const { return {pixels_.data(), &palette_}; }

  std::unique_ptr<test_support::VirtualX> x_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<backends::sdl::SdlPlatform> window_;
  Sink sink_;
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(contract::kScreenPixels, 0);
  std::array<std::uint8_t, 16> palette_{};
};

TEST_F(WakeOnReadable, AWaitEndsWhenTheDescriptorHasDataAndNotBefore) {
  ASSERT_TRUE(window_->wake_on_readable(fds_[0]));
  EXPECT_GE(wait(200ms), Nanos(200ms)) << "woke with nothing to read";

  std::thread later([this] {
    std::this_thread::sleep_for(100ms);
    send();
  });
  const Nanos woken = wait(5s);
  later.join();
  EXPECT_GE(woken, Nanos(50ms));
  EXPECT_LT(woken, Nanos(2500ms)) << "slept on with data to read";

  // Data that waits already ends a pause's wait at once.
  EXPECT_LT(wait(5s, Moment::Paused), Nanos(2500ms));
  take();
}

TEST_F(WakeOnReadable, APutsHoldIsNotCutShort) {
  ASSERT_TRUE(window_->wake_on_readable(fds_[0]));
  send();
  const Nanos start = window_->now();
  for (int i = 0; i < 4; ++i) window_->poll(Moment::Put, sink_, view());
  EXPECT_GE(window_->now() - start, 4 * contract::kPutTime);
}

TEST_F(WakeOnReadable, MinusOneGivesTheSleepsBackToTheWindow) {
  ASSERT_TRUE(window_->wake_on_readable(fds_[0]));
  send();
  EXPECT_LT(wait(5s), Nanos(2500ms));
  ASSERT_TRUE(window_->wake_on_readable(-1));
  EXPECT_GE(wait(200ms), Nanos(200ms)) << "still woken by the descriptor";
}

}  // namespace

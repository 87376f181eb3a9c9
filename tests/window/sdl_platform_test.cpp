// The window backend on SDL's dummy video driver: no display needed, the
// window surface is plain memory that the tests can read.
#include "backends/sdl/sdl_platform.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <array>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_present.h"
#include "display/palette.h"
#include "tests/support/sdl_events.h"

namespace {

using contract::KeyEvent;
using contract::Nanos;

struct Sink final : contract::InputSink {
  std::vector<KeyEvent> events;
  void deliver(const KeyEvent& e) override { events.push_back(e); }
};

struct Screen {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(
      static_cast<std::size_t>(contract::kScreenWidth) * contract::kScreenHeight, 0);
  std::array<std::uint8_t, 16> palette = display::kStartPalette;
  contract::ScreenView view() const { return {pixels.data(), &palette}; }
  void box(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x)
        pixels[static_cast<std::size_t>(y) * contract::kScreenWidth + x] = colour;
    }
  }
};

void use_dummy_driver() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
}

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_dummy_driver();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    presenter_ = std::make_unique<backends::sdl::Presenter>();
  }
  void TearDown() override {
    presenter_.reset();
    SDL_Quit();
  }

  // 0xRRGGBB of the window pixel at the centre of screen pixel (x, y).
  std::uint32_t shown(int x, int y) const {
    SDL_Surface* s = SDL_GetWindowSurface(presenter_->window());
    const backends::sdl::Layout l = backends::sdl::layout_for(s->w, s->h);
    const int wx = l.target.x + (2 * x + 1) * l.target.w / (2 * contract::kScreenWidth);
    const int wy = l.target.y + (2 * y + 1) * l.target.h / (2 * contract::kScreenHeight);
    Uint8 r = 0, g = 0, b = 0;
    const auto* row =
        static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(wy) * s->pitch;
    std::uint32_t value = 0;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(wx) * s->format->BytesPerPixel,
                sizeof value);
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  }

  void expect_shown(int x, int y, std::uint32_t want) const {
    const std::uint32_t got = shown(x, y);
    EXPECT_EQ(got, want) << "pixel (" << x << "," << y << ") got " << std::hex << got << " want "
                         << want;
  }

  std::unique_ptr<backends::sdl::Presenter> presenter_;
};

TEST_F(PresenterTest, ShowsTheScreenThroughThePalette) {
  ASSERT_FALSE(presenter_->accelerated());  // the dummy driver has no graphics processor
  Screen screen;
  screen.box(0, 0, 639, 349, 1);
  screen.box(10, 10, 629, 339, 0);
  screen.palette[0] = 7;
  ASSERT_TRUE(presenter_->refresh(screen.view()));
  expect_shown(5, 5, 0x0000AA);  // palette value 1: blue
  expect_shown(635, 345, 0x0000AA);
  expect_shown(320, 175, 0xAAAAAA);  // colour 0 through palette value 7: light grey
}

TEST_F(PresenterTest, PresentsOnlyWhatChanged) {
  Screen screen;
  ASSERT_TRUE(presenter_->refresh(screen.view()));
  EXPECT_FALSE(presenter_->refresh(screen.view())) << "nothing changed, nothing to present";

  screen.box(300, 100, 309, 110, 4);
  EXPECT_TRUE(presenter_->refresh(screen.view()));
  expect_shown(305, 105, 0xAA0000);
  expect_shown(100, 100, 0x000000);
  EXPECT_FALSE(presenter_->refresh(screen.view()));

  // A palette change recolours every pixel drawn before it.
  screen.palette[0] = 1;
  EXPECT_TRUE(presenter_->refresh(screen.view()));
  expect_shown(100, 100, 0x0000AA);
  expect_shown(305, 105, 0xAA0000);
}

TEST_F(PresenterTest, RepaintsWhenTheWindowAsks) {
  Screen screen;
  ASSERT_TRUE(presenter_->refresh(screen.view()));
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  presenter_->handle(exposed);
  EXPECT_TRUE(presenter_->repaint_pending());
  EXPECT_TRUE(presenter_->refresh(screen.view()));
  EXPECT_FALSE(presenter_->repaint_pending());
}

class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { use_dummy_driver(); }

  static void push_key(SDL_Scancode scancode, SDL_Keycode sym, const char* typed) {
    using namespace test_support::sdl_events;
    SDL_Event e = down(scancode, sym);
    SDL_PushEvent(&e);
    if (typed != nullptr) {
      e = text(typed);
      SDL_PushEvent(&e);
    }
    e = up(scancode, sym);
    SDL_PushEvent(&e);
  }

  Screen screen_;
  Sink sink_;
};

TEST_F(SdlPlatformTest, KeystrokesReachTheProgramInOrder) {
  backends::sdl::SdlPlatform p;
  push_key(SDL_SCANCODE_P, SDLK_p, "p");
  push_key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, nullptr);
  push_key(SDL_SCANCODE_KP_4, SDLK_KP_4, "4");
  p.poll(contract::Moment::KeyRead, sink_, screen_.view());
  ASSERT_EQ(sink_.events.size(), 3U);
  EXPECT_EQ(sink_.events[0].key, "p");
  EXPECT_EQ(sink_.events[1].key, std::string("\0Q", 2));
  EXPECT_EQ(sink_.events[2].key, "4");
}

// A flood of keys: each poll takes one bounded batch of events and hands
// over no more keystrokes than the program's key queue holds; the rest of
// the batch's keys are dropped, the pause key still passes.
TEST_F(SdlPlatformTest, AFloodOfKeysIsTakenInBoundedBatches) {
  backends::sdl::SdlPlatform p;
  constexpr int kKeys = 200;  // 600 events: several batches
  for (int i = 0; i < kKeys; ++i) push_key(SDL_SCANCODE_A, SDLK_a, "a");
  SDL_Event pause{};
  pause.type = SDL_KEYDOWN;
  pause.key.keysym.scancode = SDL_SCANCODE_NUMLOCKCLEAR;
  pause.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&pause);

  p.poll(contract::Moment::Delay, sink_, screen_.view());
  EXPECT_EQ(sink_.events.size(), backends::sdl::SdlPlatform::kKeysPerDrain);
  EXPECT_GT(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
      << "one poll took the whole flood";

  int polls = 1;
  while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 &&
         polls < 100) {
    p.poll(contract::Moment::Delay, sink_, screen_.view());
    ++polls;
  }
  const int batches = (3 * kKeys + 1 + backends::sdl::SdlPlatform::kEventsPerDrain - 1) /
                      backends::sdl::SdlPlatform::kEventsPerDrain;
  EXPECT_EQ(polls, batches);
  EXPECT_LE(sink_.events.size(), batches * backends::sdl::SdlPlatform::kKeysPerDrain + 1);
  ASSERT_FALSE(sink_.events.empty());
  EXPECT_EQ(sink_.events.back().kind, KeyEvent::Kind::Pause);
}

TEST_F(SdlPlatformTest, WaitReturnsEarlyForAKeyAndNotBeforeItsDeadlineWithout) {
  backends::sdl::SdlPlatform p;
  const Nanos start = p.now();
  const Nanos deadline = start + Nanos(30'000'000);
  p.wait_until(deadline, contract::Moment::Delay, sink_, screen_.view());
  EXPECT_GE(p.now(), deadline);
  EXPECT_TRUE(sink_.events.empty());

  push_key(SDL_SCANCODE_A, SDLK_a, "a");
  p.wait_until(contract::kForever, contract::Moment::Paused, sink_, screen_.view());
  ASSERT_EQ(sink_.events.size(), 1U);
  EXPECT_EQ(sink_.events[0].key, "a");
}

// Without X11 underneath, a descriptor cannot be watched with the window's
// events: online play then waits for its socket itself.
TEST_F(SdlPlatformTest, CannotWakeForADescriptorWithoutX11) {
  backends::sdl::SdlPlatform p;
  EXPECT_FALSE(p.wake_on_readable(0));
  EXPECT_TRUE(p.wake_on_readable(-1));
}

TEST_F(SdlPlatformTest, PutTakesItsShareOfRealTime) {
  backends::sdl::SdlPlatform p;
  const Nanos start = p.now();
  for (int i = 0; i < 4; ++i) p.poll(contract::Moment::Put, sink_, screen_.view());
  EXPECT_GE(p.now() - start, 4 * contract::kPutTime);
}

TEST_F(SdlPlatformTest, ClosingTheWindowQuits) {
  backends::sdl::SdlPlatform p;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_THROW(p.poll(contract::Moment::KeyRead, sink_, screen_.view()), contract::QuitRequested);
}

// One signal per test: each test runs in a process of its own, with SDL
// started once.
// Each starts from the signal's default effect, whatever the test runner
// inherited: a shell's background job starts with SIGINT ignored.
class SignalTest : public SdlPlatformTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    SdlPlatformTest::SetUp();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ASSERT_EQ(sigaction(GetParam(), &fallback, &inherited_), 0);
  }
  void TearDown() override {
    sigaction(GetParam(), &inherited_, nullptr);
    SdlPlatformTest::TearDown();
  }
  struct sigaction inherited_ {};
};

TEST_P(SignalTest, SignalQuits) {
  backends::sdl::SdlPlatform p;
  std::raise(GetParam());
  EXPECT_THROW(p.wait_until(contract::kForever, contract::Moment::Paused, sink_, screen_.view()),
               contract::QuitRequested);
}

INSTANTIATE_TEST_SUITE_P(SdlPlatform, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// A signal ignored when the program started (nohup, a background job) is
// left ignored, and stays so after the window is closed.
TEST_P(SignalTest, SignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(GetParam(), &ignore, &before), 0);
  {
    backends::sdl::SdlPlatform p;
    std::raise(GetParam());
    EXPECT_NO_THROW(
        p.wait_until(p.now() + Nanos(20'000'000), contract::Moment::Delay, sink_, screen_.view()));
  }
  struct sigaction after {};
  ASSERT_EQ(sigaction(GetParam(), nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(GetParam(), &before, nullptr);
}

// The first signal asks the program to end; a second one while it ends
// has the signal's default effect at once.
TEST_P(SignalTest, SecondSignalEndsTheProcessAtOnce) {
  const int signal = GetParam();
  EXPECT_EXIT(
      {
        backends::sdl::SdlPlatform p;
        std::raise(signal);
        std::raise(signal);
        std::exit(0);
      },
      ::testing::KilledBySignal(signal), "");
}

TEST_F(SdlPlatformTest, AfterCloseEveryCallQuits) {
  backends::sdl::SdlPlatform p;
  p.close();
  EXPECT_THROW(p.poll(contract::Moment::KeyRead, sink_, screen_.view()), contract::QuitRequested);
  p.close();  // closing twice is harmless
}

}  // namespace

// The window backend's timing trace (MURGOLAX_TRACE), on SDL's dummy video
// driver. Each test sets the variable itself and removes it when done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "display/palette.h"

namespace {

using contract::Nanos;

struct Sink final : contract::InputSink {
  int keys = 0;
  void deliver(const contract::KeyEvent&) override { ++keys; }
};

struct Line {
  std::string what;
  long long ns = 0;
  std::string a;  // period, key code or colour
  std::string b;  // screen hash of a present
};

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    path_ = ::testing::TempDir() + "murgolax-trace-" + std::to_string(::getpid()) + ".txt";
    std::remove(path_.c_str());
    pixels_.assign(static_cast<std::size_t>(contract::kScreenWidth) * contract::kScreenHeight, 0);
    // The pixel whose colour each present line gives.
    ASSERT_EQ(::setenv("MURGOLAX_TRACE_PIXEL", "17,303", 1), 0);
  }
  void TearDown() override {
    ::unsetenv("MURGOLAX_TRACE");
    ::unsetenv("MURGOLAX_TRACE_PIXEL");
    std::remove(path_.c_str());
  }

  contract::ScreenView view() const { return {pixels_.data(), &palette_}; }
  void set_sample(std::uint8_t colour) { pixels_[303 * contract::kScreenWidth + 17] = colour; }

  static void push_period_key() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_PERIOD;
    e.key.keysym.sym = SDLK_PERIOD;
    SDL_PushEvent(&e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", ".");
    SDL_PushEvent(&t);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
  }

  // A short session: a first frame with the sample red, the same frame
  // again, a "." and then a frame with the sample at 0.
  void run_session() {
    // Again for each session: SDL_Quit forgets every hint.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    backends::sdl::SdlPlatform p;
    set_sample(4);
    p.poll(contract::Moment::KeyRead, sink_, view());
    p.wait_until(p.now() + Nanos(40'000'000), contract::Moment::Delay, sink_, view());
    push_period_key();
    p.poll(contract::Moment::KeyRead, sink_, view());
    set_sample(0);
    p.wait_until(p.now() + Nanos(40'000'000), contract::Moment::Delay, sink_, view());
    p.close();
  }

  std::vector<Line> read_trace() const {
    std::vector<Line> lines;
    std::ifstream in(path_);
    std::string text;
    while (std::getline(in, text)) {
      std::istringstream fields(text);
      Line line;
      fields >> line.what >> line.ns >> line.a >> line.b;
      lines.push_back(line);
    }
    return lines;
  }

  // The traced pixel's colour in each present line.
  std::vector<std::string> presented_colours() const {
    std::vector<std::string> shown;
    for (const Line& line : read_trace()) {
      if (line.what == "present") shown.push_back(line.a);
    }
    return shown;
  }

  std::string path_;
  std::vector<std::uint8_t> pixels_;
  std::array<std::uint8_t, 16> palette_ = display::kStartPalette;
  Sink sink_;
  long long before_ = 0;
  long long after_ = 0;
};

TEST_F(TraceTest, RecordsTheStartEachKeystrokeAndOnlyFramesThatWerePresented) {
  ASSERT_EQ(::setenv("MURGOLAX_TRACE", path_.c_str(), 1), 0);
  run_session();
  EXPECT_EQ(sink_.keys, 1);

  const std::vector<Line> lines = read_trace();
  ASSERT_EQ(lines.size(), 4U) << "want start, present, key, present";
  EXPECT_EQ(lines[0].what, "start");
  EXPECT_GT(std::stoll(lines[0].a), 0) << "the refresh period";

  EXPECT_EQ(lines[1].what, "present");
  EXPECT_EQ(lines[1].a, "4");  // the unchanged frame after it is not presented
  EXPECT_EQ(lines[2].what, "key");
  EXPECT_EQ(lines[2].a, "46");
  EXPECT_EQ(lines[3].what, "present");
  EXPECT_EQ(lines[3].a, "0");
  EXPECT_NE(lines[1].b, lines[3].b) << "frames that differ by one pixel hash apart";

  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_GE(lines[i].ns, lines[i - 1].ns) << "line " << i;
  }
  // The key came after the 40 ms wait that followed the first present.
  EXPECT_GE(lines[2].ns - lines[1].ns, 40'000'000);
}

TEST_F(TraceTest, AppendsToWhatTheFileHolds) {
  ASSERT_EQ(::setenv("MURGOLAX_TRACE", path_.c_str(), 1), 0);
  run_session();
  run_session();
  const std::vector<Line> lines = read_trace();
  ASSERT_EQ(lines.size(), 8U);
  EXPECT_EQ(lines[4].what, "start");
}

// Frame pacing, seen through the trace. The real-time sleeps only make sure
// that the last frame is more than one period old.

TEST_F(TraceTest, AKeyReadAfterDrawingPresentsAtOnceWhenTheLastFrameIsOld) {
  ASSERT_EQ(::setenv("MURGOLAX_TRACE", path_.c_str(), 1), 0);
  {
    backends::sdl::SdlPlatform p;
    set_sample(4);
    p.poll(contract::Moment::KeyRead, sink_, view());
    // Frames are checked during the wait but nothing changed: the next one
    // of the schedule lies a period ahead when it ends.
    p.wait_until(p.now() + Nanos(40'000'000), contract::Moment::Delay, sink_, view());
    set_sample(1);
    before_ = p.now().count();
    p.poll(contract::Moment::KeyRead, sink_, view());
    after_ = p.now().count();
    p.close();
  }
  const std::vector<Line> lines = read_trace();
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[2].what, "present");
  EXPECT_EQ(lines[2].a, "1");
  EXPECT_GE(lines[2].ns, before_) << "presented within the key read";
  EXPECT_LE(lines[2].ns, after_) << "presented within the key read";
}

TEST_F(TraceTest, NoFrameShowsTheScreenBetweenTheFirstTwoPutsAfterAKeyRead) {
  ASSERT_EQ(::setenv("MURGOLAX_TRACE", path_.c_str(), 1), 0);
  {
    backends::sdl::SdlPlatform p;
    set_sample(4);
    p.poll(contract::Moment::KeyRead, sink_, view());
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a frame is due
    set_sample(1);                                               // the old picture taken off
    p.poll(contract::Moment::Put, sink_, view());
    set_sample(2);  // and the new one put on
    p.poll(contract::Moment::Put, sink_, view());
    p.close();
  }
  const std::vector<std::string> shown = presented_colours();
  EXPECT_EQ(shown, (std::vector<std::string>{"4", "2"}));
}

// However long the first put takes - here a flood of keys, more than one
// drain takes, handed to a program that is slow to take each - the frame
// that falls due meanwhile waits for the second.
TEST_F(TraceTest, NoFrameShowsTheScreenBetweenTheFirstTwoPutsHoweverSlowTheFirst) {
  ASSERT_EQ(::setenv("MURGOLAX_TRACE", path_.c_str(), 1), 0);
  struct SlowSink final : contract::InputSink {
    int keys = 0;
    void deliver(const contract::KeyEvent&) override {
      ++keys;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } slow;
  {
    backends::sdl::SdlPlatform p;
    set_sample(4);
    p.poll(contract::Moment::KeyRead, slow, view());
    for (int i = 0; i < backends::sdl::SdlPlatform::kEventsPerDrain; ++i) push_period_key();
    set_sample(1);
    p.poll(contract::Moment::Put, slow, view());
    const int during_first_put = slow.keys;
    set_sample(2);
    p.poll(contract::Moment::Put, slow, view());
    p.close();
    ASSERT_GT(during_first_put, static_cast<int>(backends::sdl::SdlPlatform::kKeysPerDrain))
        << "keys were handed over after the first drain of the put";
  }
  const std::vector<std::string> shown = presented_colours();
  EXPECT_EQ(shown, (std::vector<std::string>{"4", "2"}));
}

TEST_F(TraceTest, WithoutATracedPixelFramesGiveNoColour) {
  ASSERT_EQ(::setenv("MURGOLAX_TRACE", path_.c_str(), 1), 0);
  ::unsetenv("MURGOLAX_TRACE_PIXEL");
  run_session();
  const std::vector<std::string> shown = presented_colours();
  EXPECT_EQ(shown, (std::vector<std::string>{"-1", "-1"}));
}

TEST_F(TraceTest, AMalformedTracedPixelIsRefused) {
  ASSERT_EQ(::setenv("MURGOLAX_TRACE", path_.c_str(), 1), 0);
  for (const char* bad : {"240", "240,", ",285", "640,0", "0,350", "-1,0", "1,2,3", "1 ,2", "1,2x",
                          "99999999999999999999,1", "0x10,1", "-0,5", "+1,2", "1,-0", " 1,2"}) {
    ASSERT_EQ(::setenv("MURGOLAX_TRACE_PIXEL", bad, 1), 0);
    EXPECT_THROW(backends::sdl::SdlPlatform p, std::runtime_error) << bad;
  }
  for (const char* good : {"0,0", "639,349"}) {
    ASSERT_EQ(::setenv("MURGOLAX_TRACE_PIXEL", good, 1), 0);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");  // SDL_Quit forgets every hint
    EXPECT_NO_THROW(backends::sdl::SdlPlatform p) << good;
  }
}

TEST_F(TraceTest, WritesNothingWithoutTheVariable) {
  ::unsetenv("MURGOLAX_TRACE");
  run_session();
  EXPECT_FALSE(std::ifstream(path_).good());
}

}  // namespace

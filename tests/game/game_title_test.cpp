// The title menu's picture and its animation cycle.
#include <gtest/gtest.h>

#include "tests/game/game_session.h"

namespace {

using test_support::pixel_is;
using test_support::same_screen;
using test_support::ScreenId;
using test_support::Session;

// The screen at every title-menu key read, i.e. after each complete cycle,
// and once as the first cycle's first delay starts (beams just drawn).
struct TitleRun {
  std::vector<display::Pixels> after_cycle;
  std::optional<display::Pixels> first_delay;
};

TitleRun run_title(const test_support::Keys& keys) {
  TitleRun run;
  Session s(Session::keys(keys));
  s.on_moment = [&run](contract::Moment moment, Session& session) {
    if (session.entered.empty() || session.screen() != ScreenId::TitleMenu) return;
    if (moment == contract::Moment::Delay && !run.first_delay) {
      run.first_delay = session.display.pixels();
    }
    if (moment == contract::Moment::KeyRead) run.after_cycle.push_back(session.display.pixels());
  };
  s.run();
  return run;
}

TEST(TitleMenu, FrameAndPanelAfterOneCycle) {
  Session s(Session::keys({}));
  s.run();
  const display::Display& d = s.display;
  EXPECT_EQ(d.palette()[0], 7);  // colour number 0 shows light grey
  EXPECT_EQ(d.foreground(), 1);
  int wrong = 0;
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = 0; x < display::kWidth; ++x) {
      bool frame = x <= 9 || x >= 631 || y <= 9 || y >= 341;
      if (frame && d.pixel(x, y) != 1 && ++wrong <= 5)
        ADD_FAILURE() << pixel_is(d, x, y, 1).message();
    }
  }
  const int panel_corners[][2] = {{10, 10}, {630, 10}, {10, 340}, {630, 340}};
  for (const auto& p : panel_corners) EXPECT_TRUE(pixel_is(d, p[0], p[1], 0));
  // The beam boxes took the barrel tips; the barrels end one column short.
  for (int y = 280; y <= 290; ++y) {
    EXPECT_TRUE(pixel_is(d, 200, y, 0));
    EXPECT_TRUE(pixel_is(d, 450, y, 0));
    EXPECT_TRUE(pixel_is(d, 199, y, 8));
    EXPECT_TRUE(pixel_is(d, 451, y, 8));
  }
  EXPECT_TRUE(pixel_is(d, 320, 285, 0));  // the explosion is gone
}

// Apart from the two tip columns the cycle leaves the screen exactly as
// drawn: the boxes the first beams covered were panel except at x = 200 and
// 450. Every later cycle, and the menu drawn anew after the quit question's
// "N", look the same.
TEST(TitleMenu, CycleRestoresThePicture) {
  TitleRun run = run_title({"", "x", "q", "n"});
  ASSERT_TRUE(run.first_delay);
  ASSERT_EQ(run.after_cycle.size(), 4U);
  display::Pixels want = *run.first_delay;
  for (int y = 280; y <= 290; ++y) {
    for (int x = 200; x <= 280; ++x) want[static_cast<std::size_t>(y) * display::kWidth + x] = 0;
    for (int x = 360; x <= 450; ++x) want[static_cast<std::size_t>(y) * display::kWidth + x] = 0;
  }
  for (const display::Pixels& screen : run.after_cycle) EXPECT_TRUE(same_screen(screen, want));
}

}  // namespace

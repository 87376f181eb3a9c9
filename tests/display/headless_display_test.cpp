// The shared set-up of the tests, benchmarks and fuzz targets: after a reset
// the display and its platform are what a newly built set-up holds, whatever
// ran on them before. The fuzz targets rely on it between their inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "tests/support/headless_display.h"

namespace {

using contract::KeyEvent;
using contract::Moment;

// Every part of a display and its platform that anything can observe.
void expect_same(test_support::HeadlessDisplay& got, test_support::HeadlessDisplay& want) {
  const display::Display& g = got.display();
  const display::Display& w = want.display();
  EXPECT_TRUE(std::equal(g.pixels().begin(), g.pixels().end(), w.pixels().begin()));
  EXPECT_EQ(g.palette(), w.palette());
  EXPECT_EQ(g.graphics_active(), w.graphics_active());
  EXPECT_EQ(g.foreground(), w.foreground());
  EXPECT_EQ(g.drawing_colour(), w.drawing_colour());
  EXPECT_EQ(g.cursor().x, w.cursor().x);
  EXPECT_EQ(g.cursor().y, w.cursor().y);
  EXPECT_EQ(g.cursor().sub_x, w.cursor().sub_x);
  EXPECT_EQ(g.cursor().sub_y, w.cursor().sub_y);
  EXPECT_EQ(g.macro_state().scale, w.macro_state().scale);
  EXPECT_EQ(g.macro_state().rotated, w.macro_state().rotated);
  EXPECT_EQ(g.macro_state().cosine, w.macro_state().cosine);
  EXPECT_EQ(g.macro_state().y_per_dx, w.macro_state().y_per_dx);
  EXPECT_EQ(g.macro_state().x_per_dy, w.macro_state().x_per_dy);
  EXPECT_EQ(g.text_cursor().row, w.text_cursor().row);
  EXPECT_EQ(g.text_cursor().column, w.text_cursor().column);
  EXPECT_EQ(g.keyboard().waiting(), w.keyboard().waiting());
  EXPECT_EQ(g.keyboard().pause_requested(), w.keyboard().pause_requested());
  EXPECT_EQ(g.keyboard().paused(), w.keyboard().paused());
  EXPECT_EQ(g.random_state(), w.random_state());

  backends::headless::HeadlessPlatform& gp = got.platform();
  backends::headless::HeadlessPlatform& wp = want.platform();
  EXPECT_EQ(gp.now(), wp.now());
  EXPECT_EQ(gp.closed(), wp.closed());
  EXPECT_EQ(gp.last_screen() == nullptr, wp.last_screen() == nullptr);
  for (Moment m : {Moment::KeyRead, Moment::Delay, Moment::Paused, Moment::Put}) {
    EXPECT_EQ(gp.polls(m), wp.polls(m)) << static_cast<int>(m);
  }
  // Nothing is left queued on either side, and both go on the same way.
  for (int i = 0; i < 3; ++i) {
    const std::string a = got.display().read_key();
    EXPECT_EQ(a, want.display().read_key()) << "read " << i;
  }
  EXPECT_EQ(got.display().random_fraction(), want.display().random_fraction());
}

TEST(HeadlessDisplay, ResetGivesExactlyAFreshOne) {
  // The feeder types one key at the third key read, so a reset that loses
  // the feeder, or keeps the platform's count of reads, shows.
  const auto feeder = [](Moment moment, backends::headless::HeadlessPlatform& p) {
    if (moment == Moment::KeyRead && p.polls(Moment::KeyRead) == 3) p.push_key("k");
  };
  test_support::HeadlessDisplay used(feeder);
  {
    display::Display& d = used.display();
    backends::headless::HeadlessPlatform& p = used.platform();
    d.set_colours(3, 7);
    d.line(0, 0, 639, 349, 4, display::Shape::FilledBox);
    d.plot(17, 23, 9);
    d.draw_macro("S8 TA30 R5");
    d.locate(12, 40);
    d.print_text("dirty", display::Ending::Continue);
    for (int i = 0; i < 5; ++i) d.random_fraction();
    d.delay_loop(100);
    d.xor_put(0, 0, d.capture(0, 0, 3, 3));
    for (int i = 0; i < 4; ++i) d.read_key();
    p.push_key("a");
    p.push(KeyEvent{KeyEvent::Kind::Pause, {}});
    d.deliver(KeyEvent::keystroke("b"));  // waiting in the key queue
    p.push_key("c");                      // waiting in the platform
    d.deliver(KeyEvent{KeyEvent::Kind::Pause, {}});
    ASSERT_TRUE(d.keyboard().pause_requested());
    ASSERT_NE(d.random_state(), display::RandomSequence::kStart);
  }
  used.reset();
  test_support::HeadlessDisplay fresh(feeder);
  expect_same(used, fresh);
}

TEST(HeadlessDisplay, ResetAfterTheProgramEndedSwitchesToGraphicsAgain) {
  test_support::HeadlessDisplay used;
  EXPECT_THROW(used.display().end_program(), display::ProgramEnd);
  ASSERT_FALSE(used.display().graphics_active());
  used.reset();
  test_support::HeadlessDisplay fresh;
  EXPECT_TRUE(used.display().graphics_active());
  expect_same(used, fresh);
}

}  // namespace

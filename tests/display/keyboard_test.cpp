// The key queue, the non-blocking read, the pause and break keys and the
// delay loop, driven through the headless platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "tests/support/headless_display.h"

namespace {

using contract::KeyEvent;
using Kind = contract::KeyEvent::Kind;

KeyEvent key(std::string k) {
  return KeyEvent::keystroke(std::move(k));
}
KeyEvent event(Kind kind, std::string k = {}) {
  return KeyEvent{kind, std::move(k)};
}

TEST(KeyRead, ReturnsNothingAtOnceThenKeysInOrder) {
  test_support::HeadlessDisplay m;
  EXPECT_EQ(m.display().read_key(), "");
  m.platform().push(key("a"));
  // The length is given because the string starts with a zero byte; built from the bare literal it
  // would be empty and give no key.
  m.platform().push(key(std::string("\0Q", 2)));
  m.platform().push(key("\x03"));  // Ctrl+C is an ordinary character
  EXPECT_EQ(m.display().read_key(), "a");
  std::string page_down = m.display().read_key();
  EXPECT_EQ(page_down, std::string("\0Q", 2));
  // A two-character key must come back whole: without its zero byte it would look the same as a
  // typed Q.
  EXPECT_NE(page_down, "Q");
  EXPECT_EQ(m.display().read_key(), "\x03");
  EXPECT_EQ(m.display().read_key(), "");
}

TEST(KeyRead, KeysWithoutKeyStringAndModifiersGiveNothing) {
  test_support::HeadlessDisplay m;
  m.platform().push(event(Kind::Shift));
  m.platform().push(event(Kind::Lock));
  m.platform().push(key(""));
  // Outside a pause, Break leaves no key behind either.
  m.platform().push(event(Kind::Break));
  EXPECT_EQ(m.display().read_key(), "");
  EXPECT_EQ(m.display().keyboard().waiting(), 0U);
}

TEST(KeyRead, FullQueueLosesFurtherKeys) {
  test_support::HeadlessDisplay m;
  // Pushes a to t. The first 15, a to o, fill the queue and p to t are dropped, so the oldest keys
  // are the ones kept.
  for (int i = 0; i < 20; ++i) m.platform().push(key(std::string(1, static_cast<char>('a' + i))));
  std::string got;
  // The empty string that read_key gives for an empty queue ends the loop.
  for (std::string k = m.display().read_key(); !k.empty(); k = m.display().read_key()) got += k;
  EXPECT_EQ(got, "abcdefghijklmno");  // the queue holds 15
}

// Pause arrives; the events after it are offered while the program waits.
TEST(Pause, HoldsUntilAKeyThatEndsIt) {
  struct Row {
    const char* name;
    std::vector<KeyEvent> during_pause;  // delivered one per wait
    int waits;                           // waits until the pause ends
  };
  const std::vector<Row> rows = {
      {"any key ends it", {key("A")}, 1},
      {"break ends it", {event(Kind::Break)}, 1},
      {"shift passes", {event(Kind::Shift), key("x")}, 2},
      {"locks, alt and insert are swallowed",
       {event(Kind::Lock), event(Kind::Lock, std::string("\0R", 2)), key("x")},
       3},
      {"a second pause is swallowed", {event(Kind::Pause), key("x")}, 2},
  };
  for (const Row& row : rows) {
    std::size_t next = 0;
    test_support::HeadlessDisplay m(
        [&](contract::Moment moment, backends::headless::HeadlessPlatform& self) {
          if (moment == contract::Moment::Paused && next < row.during_pause.size()) {
            self.push(row.during_pause[next++]);
          }
        });
    backends::headless::HeadlessPlatform& p = m.platform();
    display::Display& d = m.display();
    p.push(event(Kind::Pause));
    EXPECT_EQ(d.read_key(), "") << row.name << ": the key that ends a pause is taken away";
    EXPECT_EQ(p.polls(contract::Moment::Paused), row.waits) << row.name;
    EXPECT_FALSE(d.keyboard().paused()) << row.name;
    EXPECT_EQ(d.keyboard().waiting(), 0U) << row.name;
  }
}

TEST(Pause, WithNoKeyToEndItTheHeadlessPlatformStalls) {
  test_support::HeadlessDisplay m;
  m.platform().push(event(Kind::Pause));
  EXPECT_THROW(m.display().step_check(), backends::headless::Stalled);
}

TEST(Pause, KeysBeforeThePauseStayQueued) {
  test_support::HeadlessDisplay m;
  m.platform().push(key("1"));
  m.platform().push(event(Kind::Pause));
  m.platform().push(key("2"));  // arrives in the same batch: ends the pause
  // The batch is taken in order: 1 is queued, the pause begins, then 2 ends it and is used up, so
  // only 1 is left to read.
  EXPECT_EQ(m.display().read_key(), "1");
  EXPECT_EQ(m.display().read_key(), "");
}

TEST(DelayLoop, LastsItsIterationsOnTheClock) {
  struct Row {
    int iterations;
    long long micros;
  };
  // Each iteration takes 10 microseconds, so 29999 of them take 299990; a count of zero or below
  // takes no time.
  const Row rows[] = {{1, 10}, {29999, 299990}, {5500, 55000}, {0, 0}, {-5, 0}};
  for (const Row& row : rows) {
    test_support::HeadlessDisplay m;
    auto before = m.platform().now();
    m.display().delay_loop(row.iterations);
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(m.platform().now() - before);
    EXPECT_EQ(took.count(), row.micros) << row.iterations;
  }
}

TEST(DelayLoop, PauseInsideResumesWithTheSameCount) {
  std::chrono::nanoseconds paused_at{-1};
  test_support::HeadlessDisplay m(
      [&](contract::Moment moment, backends::headless::HeadlessPlatform& self) {
        if (moment == contract::Moment::Paused) {
          paused_at = self.now();
          self.push(key("A"));
        }
      });
  backends::headless::HeadlessPlatform& p = m.platform();
  display::Display& d = m.display();
  p.push(event(Kind::Pause));
  d.delay_loop(5500);
  EXPECT_EQ(paused_at.count(), 0);  // paused at the loop's first step check
  EXPECT_EQ(p.now(), display::kDelayIteration * 5500);
  EXPECT_EQ(d.read_key(), "");  // "A" ended the pause and is gone
}

TEST(EndProgram, HandsTheDisplayBackAndEndsWithStatusZero) {
  test_support::HeadlessDisplay m;
  try {
    m.display().end_program();
  } catch (const display::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_TRUE(m.platform().closed());
  EXPECT_FALSE(m.display().graphics_active());
}

}  // namespace

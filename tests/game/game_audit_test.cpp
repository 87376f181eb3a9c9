// The pictures and timing the other game tests leave open: the title tanks
// pixel by pixel, every step of the animation cycle with its delay, keys
// typed during a cycle, lines that must fit their rows, and the screen after
// the battle's quit prompt is answered "N".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "flow/program.h"
#include "tests/game/game_session.h"

namespace {

using test_support::Keys;
// Used on std::vector, which argument-dependent lookup does not search.
using test_support::operator+;  // NOLINT(misc-unused-using-decls)
using test_support::pixel_is;
using test_support::read_text;
using test_support::repeat;
using test_support::ScreenId;
using test_support::Session;

// The game on the headless platform with a hook at every moment it hands
// control over; the hook types keys and throws Stop to end the run.
struct Machine {
  struct Stop {};
  using Hook = std::function<void(contract::Moment, Machine&)>;

  explicit Machine(Hook h)
      : hook(std::move(h)),
        platform([this](contract::Moment moment, backends::headless::HeadlessPlatform&) {
          hook(moment, *this);
        }),
        display(platform) {}

  void run() {
    flow::Observer observer;
    observer.on_enter = [this](ScreenId screen) { entered.push_back(screen); };
    try {
      flow::run_program(display, observer);
    } catch (const Stop&) {
    } catch (const display::ProgramEnd&) {
    }
  }

  ScreenId screen() const { return entered.back(); }
  long iterations_now() { return platform.now() / display::kDelayIteration; }

  Hook hook;
  backends::headless::HeadlessPlatform platform;
  display::Display display;
  std::vector<ScreenId> entered;
};

struct Px {
  int x, y, colour;
};

// Both title tanks after the first cycle. The right tank's hull is given;
// the left tank's is the same 400 pixels to the left. Wheel rings: radius 7
// reaches 7 across and 5 up and down, radius 3 reaches 3 and 2.
TEST(TitleAudit, TanksAsDrawn) {
  Session s(Session::keys({}));
  s.run();
  const display::Display& d = s.display;

  std::vector<Px> hull = {
      // Deck: the band between the two outlines, rows 302 to 307 in the middle.
      {520, 301, 0},
      {520, 302, 8},
      {520, 305, 8},
      {520, 307, 8},
      {520, 308, 0},
      {435, 312, 8},
      {435, 317, 8},
      {434, 314, 0},
      {440, 306, 0},
      {440, 307, 8},
      {440, 312, 8},
      {440, 313, 0},
      {600, 306, 0},
      {600, 307, 8},
      {600, 312, 8},
      {600, 313, 0},
      {605, 312, 8},
      {605, 317, 8},
      {606, 314, 0},
      // Track: the ring between (452..588, 311) and (453..587, 313) on top,
      // 330 and 333 below, 445 and 448 on the left, 592 and 595 on the right.
      {520, 310, 0},
      {520, 311, 8},
      {520, 313, 8},
      {520, 314, 0},
      {520, 329, 0},
      {520, 330, 8},
      {520, 333, 8},
      {520, 334, 0},
      {444, 320, 0},
      {445, 320, 8},
      {448, 320, 8},
      {449, 320, 0},
      {591, 320, 0},
      {592, 320, 8},
      {595, 320, 8},
      {596, 320, 0},
  };
  const int wheels[][2] = {{460, 320}, {480, 322}, {500, 322}, {520, 322},
                           {540, 322}, {560, 322}, {580, 320}};
  for (const auto& w : wheels) {
    const int x = w[0], y = w[1];
    const std::vector<Px> wheel = {
        {x - 7, y, 8}, {x + 7, y, 8}, {x, y - 5, 8}, {x, y + 5, 8}, {x - 3, y, 8},
        {x + 3, y, 8}, {x, y - 2, 8}, {x, y + 2, 8}, {x, y, 0},     {x - 5, y, 0},
        {x + 5, y, 0}, {x, y - 4, 0}, {x, y + 4, 0}, {x - 8, y, 0}, {x + 8, y, 0},
    };
    hull.insert(hull.end(), wheel.begin(), wheel.end());
  }
  for (const Px& p : hull) {
    EXPECT_TRUE(pixel_is(d, p.x, p.y, p.colour)) << "right tank";
    EXPECT_TRUE(pixel_is(d, p.x - 400, p.y, p.colour)) << "left tank";
  }

  // Turret and barrel: each barrel points at the screen's centre.
  const Px guns[] = {
      {500, 275, 8}, {550, 300, 8}, {525, 274, 0}, {551, 280, 0}, {499, 276, 0},
      {451, 280, 8}, {475, 285, 8}, {499, 290, 8}, {475, 279, 0}, {475, 291, 0},
      {100, 275, 8}, {150, 300, 8}, {125, 274, 0}, {99, 280, 0},  {151, 276, 0},
      {151, 280, 8}, {175, 285, 8}, {199, 290, 8}, {175, 279, 0}, {175, 291, 0},
  };
  for (const Px& p : guns) EXPECT_TRUE(pixel_is(d, p.x, p.y, p.colour));
}

// The screen at the start of each delay of the first cycle, and the delay's
// length in iterations; the key is read only after the last one.
TEST(TitleAudit, CycleStepsAndDelays) {
  struct Seen {
    long at;
    display::Pixels screen;
  };
  std::vector<Seen> delays;
  long read_at = -1;
  Machine m([&](contract::Moment moment, Machine& mm) {
    if (moment == contract::Moment::KeyRead) {
      read_at = mm.iterations_now();
      throw Machine::Stop{};
    }
    // A delay loop shows itself at least once, at its start time.
    if (moment == contract::Moment::Delay &&
        (delays.empty() || delays.back().at != mm.iterations_now())) {
      delays.push_back({mm.iterations_now(), mm.display.pixels()});
    }
  });
  m.run();
  ASSERT_EQ(delays.size(), 7U);
  const long lengths[] = {5500, 5500, 5500, 5500, 18500, 29999, 29999};
  for (std::size_t k = 0; k < 7; ++k) {
    long end = k + 1 < 7 ? delays[k + 1].at : read_at;
    EXPECT_EQ(end - delays[k].at, lengths[k]) << "delay " << k + 1;
  }

  auto at = [&](std::size_t k, int x, int y) {
    return int{delays[k].screen[static_cast<std::size_t>(y) * display::kWidth +
                                static_cast<std::size_t>(x)]};
  };
  struct Spot {
    std::size_t delay;
    int x, y, colour;
  };
  const Spot spots[] = {
      // Beams leave both barrels, tips included, and stop short of 281..359.
      {0, 200, 280, 4},
      {0, 280, 290, 4},
      {0, 281, 285, 0},
      {0, 359, 285, 0},
      {0, 360, 280, 4},
      {0, 450, 290, 4},
      {0, 240, 279, 0},
      {0, 240, 291, 0},
      // They meet at x = 320.
      {1, 281, 285, 4},
      {1, 320, 285, 4},
      {1, 359, 285, 4},
      {1, 200, 285, 4},
      // The outer parts go first.
      {2, 200, 285, 0},
      {2, 280, 285, 0},
      {2, 281, 285, 4},
      {2, 359, 285, 4},
      {2, 360, 285, 0},
      {2, 450, 285, 0},
      {3, 320, 285, 0},
      {3, 281, 285, 0},
      {3, 359, 285, 0},
      // A solid disc of radius 10 (7 up and down), rings out to radius 78
      // at aspect 0.4 (31 up and down).
      {4, 320, 285, 4},
      {4, 310, 285, 4},
      {4, 330, 285, 4},
      {4, 320, 278, 4},
      {4, 320, 292, 4},
      {4, 242, 285, 4},
      {4, 398, 285, 4},
      {4, 320, 254, 4},
      {4, 320, 316, 4},
      {4, 241, 285, 0},
      {4, 399, 285, 0},
      {4, 320, 253, 0},
      {5, 320, 285, 0},
      {5, 242, 285, 0},
      {5, 320, 254, 0},
      {5, 320, 316, 0},
      {6, 320, 285, 0},
      {6, 398, 285, 0},
  };
  for (const Spot& s : spots) {
    EXPECT_EQ(at(s.delay, s.x, s.y), s.colour)
        << "delay " << s.delay + 1 << ": pixel (" << s.x << "," << s.y << ") got "
        << at(s.delay, s.x, s.y) << " want " << s.colour;
  }
}

// Keys typed during one cycle wait in the queue; the menu takes one at the
// end of each cycle, and a screen after it takes what is still waiting.
TEST(TitleAudit, KeysTypedDuringACycle) {
  constexpr ScreenId T = ScreenId::TitleMenu, I = ScreenId::Instructions,
                     Q = ScreenId::QuitConfirmation, C = ScreenId::ClosingScreen;
  struct Case {
    const char* name;
    Keys typed;  // all during the first cycle's first delay
    std::vector<ScreenId> entered;
    long title_reads;  // when the next screen is entered
  };
  const Case cases[] = {
      {"other key, then i: instructions one cycle later", {"x", "i"}, {T, I}, 2},
      {"q then y: straight through to the closing screen", {"q", "y"}, {T, Q, C}, 1},
      {"i twice: the instructions flash by", {"i", "i"}, {T, I, T}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool typed = false;
    long title_reads = 0;
    long reads_when_left = -1;
    long reads = 0;
    Machine m([&](contract::Moment moment, Machine& mm) {
      if (mm.entered.size() == 1 && moment == contract::Moment::KeyRead) ++title_reads;
      if (mm.entered.size() > 1 && reads_when_left < 0) reads_when_left = title_reads;
      if (!typed && moment == contract::Moment::Delay) {
        for (const auto& key : c.typed) mm.platform.push_key(key);
        typed = true;
      }
      // Stop once the queue has run dry in the last screen entered.
      if (moment != contract::Moment::KeyRead) return;
      ++reads;
      if (reads > 50) throw Machine::Stop{};  // the keys went somewhere else
      if (mm.entered.size() == c.entered.size() && mm.display.keyboard().waiting() == 0) {
        throw Machine::Stop{};
      }
    });
    m.run();
    EXPECT_EQ(m.entered, c.entered);
    EXPECT_EQ(reads_when_left, c.title_reads);
  }
}

// No line wraps: each text ends on its own row, so the cells in front of
// it and the rows after the last line stay blank.
TEST(TextFitAudit, MakersLinesFitTheirRows) {
  struct Row {
    int row, from, to;  // cells that must be blank
  };
  struct Start {
    int row, column, colour;  // a line's first cell: a character in its colour
  };
  struct Case {
    const char* name;
    Keys keys;
    std::vector<Row> blank;
    std::vector<Start> starts;
  };
  const Case cases[] = {
      // The title's frame covers x 0..9 and 631..639: columns 3 to 78 are panel.
      {"title",
       {},
       {{13, 3, 24}, {14, 3, 78}, {15, 3, 34}, {16, 3, 29}, {17, 3, 34}, {18, 3, 32}, {19, 3, 78}},
       {{12, 25, 1}, {13, 25, 1}, {15, 35, 1}, {16, 30, 1}, {17, 35, 1}, {18, 33, 1}}},
      // The closing frame runs along x = 0 and 639: columns 2 to 79.
      {"closing",
       {"q", "y"},
       {{7, 2, 79},
        {10, 2, 79},
        {11, 2, 79},
        {12, 2, 79},
        {13, 2, 79},
        {18, 2, 79},
        {19, 2, 79},
        {20, 2, 79},
        {21, 2, 79}},
       {{5, 15, 5},
        {6, 15, 5},
        {8, 15, 2},
        {9, 15, 2},
        {14, 35, 14},
        {15, 29, 14},
        {16, 34, 14},
        {17, 31, 14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(Session::keys(c.keys));
    s.run();
    for (const Row& r : c.blank) {
      int n = r.to - r.from + 1;
      // A blank cell holds no lit pixel, whatever the text colour.
      EXPECT_EQ(read_text(s.display, r.row, r.from, n, 15),
                std::string(static_cast<std::size_t>(n), ' '))
          << "row " << r.row;
    }
    for (const Start& start : c.starts) {
      std::string first = read_text(s.display, start.row, start.column, 1, start.colour);
      EXPECT_NE(first, " ") << "row " << start.row;
      EXPECT_NE(first, "?") << "row " << start.row;
    }
  }
}

// "N" at the battle's quit prompt: the tanks stay where they were and the
// next pass restores row 23, so the screen is exactly as before "Q".
TEST(BattleAudit, QuitPromptAnsweredNoLeavesTheScreen) {
  const Keys moves = {".", ".", "4"};
  Session before(Session::keys(Keys{"P"} + moves));
  before.run();
  Session after(Session::keys(Keys{"P"} + moves + Keys{"Q", "x", "n"}));
  after.run();
  ASSERT_TRUE(after.last_state);
  EXPECT_EQ(after.last_state->player1.x, 220);
  EXPECT_EQ(after.last_state->player2.x, 290);
  EXPECT_TRUE(test_support::same_screen(after.display.pixels(), before.display.pixels()));
}

// A beam that reaches the other tank is 23 puts each way: 245, 234, ..., 3
// upwards and 30, 41, ..., 272 downwards, erased in the same order.
TEST(BattleAudit, FullBeamsHaveTwentyThreePuts) {
  struct Case {
    const char* name;
    Keys keys;
    int column, first, last;
  };
  const Keys side_by_side = repeat(",", 20) + repeat("4", 29);  // tanks at 2 and 10
  const Case cases[] = {
      {"player 2 misses", {"0"}, 318, 245, 3},
      {"player 1 misses", repeat(".", 6) + Keys{" "}, 278, 30, 272},
      {"player 2 hits", side_by_side + Keys{"0"}, 28, 245, 3},
      {"player 1 hits", side_by_side + Keys{" "}, 20, 30, 272},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(Session::keys(Keys{"P"} + c.keys));
    s.run();
    ASSERT_GE(s.puts.size(), 46U);
    for (std::size_t k = 0; k < 46; ++k) EXPECT_EQ(s.puts[k].x, c.column) << "put " << k;
    EXPECT_EQ(s.puts[0].y, c.first);
    EXPECT_EQ(s.puts[22].y, c.last);
    EXPECT_EQ(s.puts[23].y, c.first);
    EXPECT_EQ(s.puts[45].y, c.last);
  }
}

}  // namespace

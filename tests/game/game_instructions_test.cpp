// The instructions screen: its star field from the program's random
// sequence and its sixteen texts.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/game/game_session.h"

namespace {

using test_support::Session;

struct Star {
  int x;
  int y;
  bool operator==(const Star&) const = default;
};

// The first 200 stars after program start, worked out from the generator
// itself: state x -> (x * 16598013 + 12820163) mod 2^24 from 327680, and
// floor(x / 2^24 * k + 1) = (x * k) div 2^24 + 1.
std::vector<Star> first_stars() {
  std::uint64_t state = 327680;
  auto next = [&state](std::uint64_t k) {
    state = (state * 16598013 + 12820163) % 16777216;
    return static_cast<int>(state * k / 16777216) + 1;
  };
  std::vector<Star> stars;
  for (int i = 0; i < 200; ++i) {
    int x = next(640);
    int y = next(350);
    stars.push_back({x, y});
  }
  return stars;
}

struct Text {
  int row;
  int column;
  std::size_t length;
  const char* text;
};

const Text kTexts[] = {
    {4, 5, 63, "     Welcome to MURGOLAX, the directions aren't that hard, just"},
    {5, 5, 65, "use the < key to move player 1 left, and the > key to move player"},
    {6, 5, 66, "one right. To shoot with player 1 just hit the spacebar.  To move "},
    {7, 5, 66, "player 2 use 4 to move left, and 6 to move right.  To shoot hit 0."},
    {8, 5, 39, "It is easiest to use the number keypad."},
    {9, 5, 66, "     The players each start with 10 armour points, these determine"},
    {10, 5, 67, "who will win.  Who ever runs out first will lose.  Watch for the 2 "},
    {11, 5, 68, "barriers!  After each point is taken off, you are placed randomly.  "},
    {12, 5, 65, "are played to determine just who is the true victor.  At any time"},
    {13, 5, 66, "Five rounds press Q to quit.  Player 1 is on the top, his points  "},
    {14, 5, 67, "are on the left.  Player 2 is on the bottom, his points are on the "},
    {15, 5, 41, "right.  For more information see read.me."},
    {17, 5, 8, "Player 1"},
    {19, 6, 41, "< = Left     > = Right    {space} = shoot"},
    {21, 5, 8, "Player 2"},
    {23, 6, 35, " 4 = Left    6 = Right    0 = shoot"},
};

TEST(Instructions, StarsFromTheSequenceUnderTheTexts) {
  std::vector<Star> stars = first_stars();
  EXPECT_EQ(stars[0], (Star{452, 187}));
  EXPECT_EQ(stars[1], (Star{371, 102}));
  std::vector<Star> off_screen;
  for (const Star& s : stars) {
    if (s.x > 639 || s.y > 349) off_screen.push_back(s);
  }
  ASSERT_EQ(off_screen.size(), 1U);
  EXPECT_EQ(off_screen[0], (Star{69, 350}));

  // Stars in white on black, then every text cell drawn over them.
  display::Pixels want{};
  for (const Star& s : stars) {
    if (s.x <= 639 && s.y <= 349)
      want[static_cast<std::size_t>(s.y) * display::kWidth + static_cast<std::size_t>(s.x)] = 15;
  }
  for (const Text& t : kTexts) {
    // The table's copy of each text has the length listed for it, so a
    // blank lost or added there cannot hide the same slip in the game.
    ASSERT_EQ(std::string(t.text).size(), t.length) << t.text;
    for (std::size_t k = 0; k < t.length; ++k) {
      const display::Glyph& g = display::glyph(static_cast<unsigned char>(t.text[k]));
      int left = (t.column - 1 + static_cast<int>(k)) * 8;
      int top = (t.row - 1) * 14;
      for (int j = 0; j < 14; ++j) {
        for (int i = 0; i < 8; ++i) {
          bool lit = g[static_cast<std::size_t>(j)] & (0x80 >> i);
          want[static_cast<std::size_t>(top + j) * display::kWidth +
               static_cast<std::size_t>(left + i)] = lit ? 15 : 0;
        }
      }
    }
  }

  Session s(Session::keys({"i"}));
  s.run();
  ASSERT_EQ(s.screen(), test_support::ScreenId::Instructions);
  EXPECT_TRUE(test_support::same_screen(s.display.pixels(), want));
  EXPECT_EQ(s.display.palette()[0], 0);
}

}  // namespace

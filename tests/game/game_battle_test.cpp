// The battle: its images, its fields, the tanks' moves and the shots.
#include <gtest/gtest.h>

#include "tests/game/game_session.h"

namespace {

using test_support::Keys;
// Used on std::vector, which argument-dependent lookup does not search.
using test_support::operator+;  // NOLINT(misc-unused-using-decls)
using test_support::pixel_is;
using test_support::PutAt;
using test_support::repeat;
using test_support::Session;

// The first field after start-up has its barriers at (218, 105) and
// (590, 194); one hit later the second field has them at (118, 208) and
// (367, 85). Both barriers are grey inside.
TEST(Battle, FieldsFromTheRandomSequence) {
  struct Case {
    const char* name;
    Keys keys;
    int b1x, b1y, b2x, b2y;
  };
  const Case cases[] = {
      {"first field", {"P"}, 218, 105, 590, 194},
      {"second field", Keys{"P"} + repeat(".", 10) + Keys{" "}, 118, 208, 367, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(Session::keys(c.keys));
    s.run();
    ASSERT_TRUE(s.last_state);
    const battle::BattleState& b = *s.last_state;
    EXPECT_EQ(b.barrier1.x, c.b1x);
    EXPECT_EQ(b.barrier1.y, c.b1y);
    EXPECT_EQ(b.barrier2.x, c.b2x);
    EXPECT_EQ(b.barrier2.y, c.b2y);
    const display::Display& d = s.display;
    EXPECT_TRUE(pixel_is(d, c.b1x, c.b1y, 8));
    EXPECT_TRUE(pixel_is(d, c.b2x, c.b2y, 8));
    EXPECT_TRUE(pixel_is(d, c.b1x - 20, c.b1y, 0));  // the outline's left end
    EXPECT_TRUE(pixel_is(d, c.b2x, c.b2y - 8, 0));   // and its top
    // Brown ground from (1, 1) to (639, 290), white line at 300, black beyond.
    EXPECT_TRUE(pixel_is(d, 1, 1, 6));
    EXPECT_TRUE(pixel_is(d, 639, 290, 6));
    EXPECT_TRUE(pixel_is(d, 0, 1, 0));
    EXPECT_TRUE(pixel_is(d, 1, 0, 0));
    EXPECT_TRUE(pixel_is(d, 1, 291, 0));
    EXPECT_TRUE(pixel_is(d, 1, 300, 15));
    EXPECT_TRUE(pixel_is(d, 639, 300, 15));
    EXPECT_TRUE(pixel_is(d, 0, 300, 0));
  }
}

TEST(Battle, FirstGrassTuft) {
  Session s(Session::keys({"P"}));
  s.run();
  // "U3 R1 U3 d3 l1 d2 L1 U2 L1 U1 L1 U1 L1" from (452, 146) in green.
  const int x = 452, y = 146;
  const int tuft[][2] = {{x, y},         {x, y - 3},     {x + 1, y - 3}, {x + 1, y - 6},
                         {x - 1, y - 1}, {x - 1, y - 3}, {x - 2, y - 3}, {x - 2, y - 4},
                         {x - 3, y - 4}, {x - 3, y - 5}, {x - 4, y - 5}};
  for (const auto& p : tuft) EXPECT_TRUE(pixel_is(s.display, p[0], p[1], 2));
}

// Both tank images are 41 x 29: a yellow body, brown tracks with treads
// every fourth row, a brown-outlined turret and the cannon in columns 18
// to 22, pointing up for player 2 and down for player 1.
TEST(Battle, TankAndShotImages) {
  Session s(Session::keys({"P"}));
  s.run();
  ASSERT_TRUE(s.last_state);
  const battle::BattleState& b = *s.last_state;
  ASSERT_EQ(b.shot.width, 6);
  ASSERT_EQ(b.shot.height, 11);
  for (std::uint8_t p : b.shot.pixels) EXPECT_EQ(p, 10);

  struct Pixel {
    const char* what;
    int i, j, colour;
  };
  const Pixel common[] = {
      {"left track edge", 0, 2, 6},
      {"left track inner edge", 10, 2, 6},
      {"tread", 5, 4, 6},
      {"between treads", 5, 2, 14},
      {"right track edge", 30, 2, 6},
      {"right track outer edge", 39, 2, 6},
      {"body right of the track", 40, 2, 14},
      {"body", 14, 2, 14},
  };
  const Pixel up[] = {
      {"cannon tip", 20, 4, 6},          {"cannon left", 18, 10, 6},
      {"cannon right", 22, 10, 6},       {"inside the cannon", 20, 10, 14},
      {"beside the cannon", 17, 10, 14}, {"beside the cannon", 23, 10, 14},
      {"above the cannon", 20, 3, 14},   {"turret left", 13, 20, 6},
      {"turret right", 27, 20, 6},       {"turret inside", 20, 20, 14},
      {"turret bottom", 20, 25, 6},      {"below the turret", 20, 27, 14},
  };
  const Pixel down[] = {
      {"cannon tip", 20, 26, 6},         {"cannon left", 18, 20, 6},
      {"cannon right", 22, 20, 6},       {"inside the cannon", 20, 20, 14},
      {"beside the cannon", 17, 20, 14}, {"beside the cannon", 23, 20, 14},
      {"below the cannon", 20, 27, 14},  {"turret left", 13, 10, 6},
      {"turret right", 27, 10, 6},       {"turret inside", 20, 10, 14},
      {"turret top", 20, 5, 6},          {"above the turret", 20, 3, 14},
  };
  struct Tank {
    const char* name;
    const display::Image& image;
    const Pixel* pixels;
    std::size_t count;
  };
  const Tank tanks[] = {{"bottom tank", b.player2.image, up, std::size(up)},
                        {"top tank", b.player1.image, down, std::size(down)}};
  for (const Tank& t : tanks) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(t.image.width, 41);
    ASSERT_EQ(t.image.height, 29);
    for (const Pixel& p : common) EXPECT_EQ(t.image.at(p.i, p.j), p.colour) << p.what;
    for (std::size_t k = 0; k < t.count; ++k) {
      const Pixel& p = t.pixels[k];
      EXPECT_EQ(t.image.at(p.i, p.j), p.colour) << p.what << " at " << p.i << "," << p.j;
    }
  }
}

// Puts of the shot image from y0 by `step` while y has not passed `limit`,
// twice over: the beam drawn and removed.
std::vector<PutAt> beam(int column, int y0, int step, int limit) {
  std::vector<PutAt> once;
  for (int y = y0; step > 0 ? y <= limit : y >= limit; y += step) once.push_back({column, y});
  std::vector<PutAt> all = once;
  all.insert(all.end(), once.begin(), once.end());
  return all;
}

std::vector<PutAt> then_new_field(std::vector<PutAt> puts) {
  puts.push_back({300, 250});
  puts.push_back({200, 5});
  return puts;
}

// Moves and shots on the first field, where barrier 1 covers shooters at
// x = 178 to 228 and barrier 2 at x = 550 to 600 (centres 218,105 and 590,194),
// and on the second field (barriers 118,208 and 367,85: x = 78 to 128 and
// 327 to 377), whose heights show where blocked beams stop: player 1's
// downward beam at b?y - 5, player 2's upward beam at b?y.
// `puts` are the puts the last key caused.
TEST(Battle, MovesAndShots) {
  struct Case {
    const char* name;
    Keys keys;  // after "P"
    int top_x, bottom_x, armour1, armour2;
    std::vector<PutAt> puts;
  };
  const Keys left = repeat(",", 20);                // 200 -> 2
  const Keys left_p2 = repeat("4", 30);             // 300 -> 2
  const Keys field2 = repeat(".", 10) + Keys{" "};  // a hit, then tanks at 200 and 300
  const Case cases[] = {
      {"top tank stops at 2", repeat(",", 25), 2, 300, 10, 10, {{2, 5}, {2, 5}}},
      {"< moves left too", repeat("<", 3), 170, 300, 10, 10, {{180, 5}, {170, 5}}},
      {"top tank stops at 580", repeat(".", 40), 580, 300, 10, 10, {{580, 5}, {580, 5}}},
      {"> moves right too", repeat(">", 2), 220, 300, 10, 10, {{210, 5}, {220, 5}}},
      {"bottom tank steps on from the edge",
       left_p2 + Keys{"6", "6"},
       200,
       22,
       10,
       10,
       {{12, 250}, {22, 250}}},
      {"bottom tank stops at 580", repeat("6", 30), 200, 580, 10, 10, {{580, 250}, {580, 250}}},
      {"other keys do nothing",
       Keys{"a", "5", "P", test_support::extended(75)},
       200,
       300,
       10,
       10,
       {}},
      {"player 1 blocked by barrier 1", {" "}, 200, 300, 10, 10, beam(218, 30, 11, 100)},
      {"player 2 misses", {"0"}, 200, 300, 10, 10, beam(318, 245, -11, 1)},
      {"player 2 blocked by barrier 2", repeat("6", 26) + Keys{"0"}, 200, 560, 10, 10,
       beam(578, 245, -11, 194)},
      {"player 1 blocked by barrier 2", repeat(".", 36) + Keys{" "}, 560, 300, 10, 10,
       beam(578, 30, 11, 189)},
      {"blocking comes before hitting", Keys{"."} + repeat("4", 9) + Keys{" "}, 210, 210, 10, 10,
       beam(228, 30, 11, 100)},
      {"player 1 stops above barrier 1", field2 + repeat(",", 8) + Keys{" "}, 120, 300, 10, 9,
       beam(138, 30, 11, 203)},
      {"player 1 stops above barrier 2", field2 + repeat(".", 17) + Keys{" "}, 370, 300, 10, 9,
       beam(388, 30, 11, 80)},
      {"player 2 stops below barrier 2", field2 + repeat("6", 7) + Keys{"0"}, 200, 370, 10, 9,
       beam(388, 245, -11, 85)},
      {"player 1 hits 10 apart", left + left_p2 + Keys{"6", " "}, 200, 300, 10, 9,
       then_new_field(beam(20, 30, 11, 280))},
      {"player 2 hits 10 apart", left + left_p2 + Keys{"6", "0"}, 200, 300, 9, 10,
       then_new_field(beam(30, 245, -11, 1))},
      {"player 1 misses 12 apart", left + Keys{".", "."} + repeat("4", 29) + Keys{" "}, 22, 10, 10,
       10, beam(40, 30, 11, 280)},
      {"player 2 misses 12 apart", left + Keys{".", "."} + repeat("4", 29) + Keys{"0"}, 22, 10, 10,
       10, beam(28, 245, -11, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(Session::keys(Keys{"P"} + c.keys));
    s.run();
    ASSERT_TRUE(s.last_state);
    ASSERT_TRUE(s.read_at_battle_pass);
    const battle::BattleState& b = *s.last_state;
    EXPECT_EQ(b.player1.x, c.top_x);
    EXPECT_EQ(b.player2.x, c.bottom_x);
    EXPECT_EQ(b.player1.y, 5);
    EXPECT_EQ(b.player2.y, 250);
    EXPECT_EQ(b.player1.armour, c.armour1);
    EXPECT_EQ(b.player2.armour, c.armour2);
    EXPECT_EQ(s.puts, c.puts);
  }
}

}  // namespace

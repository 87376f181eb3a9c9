// Shots decided on a battle state set up by hand, one edge at a time: where
// a barrier's cover begins and ends, how close the tanks must stand for a
// hit, how far a blocked beam reaches and what a hit leaves behind, for
// both players. A beam is read back from the puts that draw it.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "battle/battle.h"
#include "battle/battle_state.h"
#include "battle/images.h"
#include "battle/shots.h"
#include "display/display.h"
#include "tests/game/game_session.h"

namespace {

using battle::Barrier;
using battle::RoundOutcome;
using test_support::PutAt;

enum class Shooter { Player1, Player2 };

const char* name_of(Shooter s) {
  return s == Shooter::Player1 ? "player 1" : "player 2";
}

// One pass of a beam: the column of its puts, the first and the last y.
struct Beam {
  int column = -1;
  int first = -1;
  int last = -1;
  bool operator==(const Beam&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Beam& b) {
  return out << "column " << b.column << ", y " << b.first << " to " << b.last;
}

// A battle between two key reads, as the battle loop holds it, with the
// tanks and barriers where a case puts them. Every put is recorded.
class ShotField {
 public:
  ShotField()
      : platform_([this](contract::Moment moment, backends::headless::HeadlessPlatform&) {
          if (moment == contract::Moment::Put)
            puts.push_back({display.cursor().x, display.cursor().y});
        }),
        display(platform_) {
    display.switch_to_graphics();
    display.set_colours(15, 0);
    battle::build_images(display, state);
    display.clear();
    state.player1.y = 5;
    state.player2.y = 250;
    state.player1.armour = 10;
    state.player2.armour = 10;
  }

  void place(int top_x, int bottom_x, Barrier barrier1, Barrier barrier2) {
    state.player1.x = top_x;
    state.player2.x = bottom_x;
    state.barrier1 = barrier1;
    state.barrier2 = barrier2;
    display.xor_put(top_x, 5, state.player1.image);
    display.xor_put(bottom_x, 250, state.player2.image);
  }

  battle::Tank& shooter(Shooter s) { return s == Shooter::Player1 ? state.player1 : state.player2; }
  battle::Tank& target(Shooter s) { return s == Shooter::Player1 ? state.player2 : state.player1; }

  std::optional<RoundOutcome> fire(Shooter s) {
    puts.clear();
    return s == Shooter::Player1 ? battle::fire_player1(display, state)
                                 : battle::fire_player2(display, state);
  }

  // The beam the last shot drew: the leading puts in one column, which must
  // be one pass of steps of 11 put twice (drawn, then erased). The puts
  // after it are left in `after_beam`.
  Beam beam() {
    after_beam.clear();
    std::size_t n = 0;
    while (n < puts.size() && puts[n].x == puts[0].x) ++n;
    if (n == 0 || n % 2 != 0) {
      ADD_FAILURE() << n << " puts in the beam's column: no beam drawn and erased";
      return {};
    }
    const std::size_t half = n / 2;
    for (std::size_t k = 0; k < half; ++k) {
      EXPECT_EQ(puts[half + k], puts[k]) << "the erasing pass differs at put " << k;
      if (k > 0) {
        const int step = puts[k].y - puts[k - 1].y;
        EXPECT_TRUE(step == 11 || step == -11) << "step " << step << " at put " << k;
      }
    }
    after_beam.assign(puts.begin() + static_cast<std::ptrdiff_t>(n), puts.end());
    return {puts[0].x, puts[0].y, puts[half - 1].y};
  }

 private:
  backends::headless::HeadlessPlatform platform_;

 public:
  display::Display display;
  battle::BattleState state;
  std::vector<PutAt> puts;
  std::vector<PutAt> after_beam;
};

// A hit starts a new field: the screen cleared and drawn from the random
// sequence (whose first field has its barriers here), then the bottom tank
// and the top tank put at their start.
const Barrier kFirstFieldBarrier1{218, 105};
const Barrier kFirstFieldBarrier2{590, 194};
const std::vector<PutAt> kNewFieldTanks = {{300, 250}, {200, 5}};

struct Case {
  const char* name;
  Shooter shooter;
  int shooter_x;
  int target_x;
  Barrier barrier1;
  Barrier barrier2;
  int beam_ends;  // the last put's y
  bool hit;
};

// Fires the case's shot and checks all it leaves: the beam, both armour
// values, the tanks and the field.
void check_shot(const Case& c) {
  SCOPED_TRACE(std::string(name_of(c.shooter)) + ": " + c.name);
  ShotField f;
  const bool one = c.shooter == Shooter::Player1;
  f.place(one ? c.shooter_x : c.target_x, one ? c.target_x : c.shooter_x, c.barrier1, c.barrier2);
  const display::Pixels before = f.display.pixels();

  const std::optional<RoundOutcome> end = f.fire(c.shooter);
  EXPECT_FALSE(end.has_value()) << "the round ended at armour 10";
  EXPECT_EQ(f.beam(), (Beam{c.shooter_x + 18, one ? 30 : 245, c.beam_ends}));
  EXPECT_EQ(f.shooter(c.shooter).armour, 10) << "the shooter's armour";
  EXPECT_EQ(f.target(c.shooter).armour, c.hit ? 9 : 10) << "the target's armour";
  if (c.hit) {
    EXPECT_EQ(f.after_beam, kNewFieldTanks) << "no new field after the hit";
    EXPECT_EQ(f.state.player1.x, 200);
    EXPECT_EQ(f.state.player2.x, 300);
    EXPECT_EQ(f.state.barrier1.x, kFirstFieldBarrier1.x);
    EXPECT_EQ(f.state.barrier1.y, kFirstFieldBarrier1.y);
    EXPECT_EQ(f.state.barrier2.x, kFirstFieldBarrier2.x);
    EXPECT_EQ(f.state.barrier2.y, kFirstFieldBarrier2.y);
    EXPECT_TRUE(test_support::pixel_is(f.display, kFirstFieldBarrier1.x, kFirstFieldBarrier1.y, 8));
  } else {
    EXPECT_TRUE(f.after_beam.empty()) << "puts after a shot that hit nothing";
    EXPECT_EQ(f.shooter(c.shooter).x, c.shooter_x);
    EXPECT_EQ(f.target(c.shooter).x, c.target_x);
    EXPECT_EQ(f.state.barrier1.x, c.barrier1.x);
    EXPECT_EQ(f.state.barrier2.x, c.barrier2.x);
    EXPECT_TRUE(test_support::same_screen(f.display.pixels(), before)) << "the beam was not erased";
  }
}

constexpr Shooter P1 = Shooter::Player1;
constexpr Shooter P2 = Shooter::Player2;

// Barrier 1 at x 150 covers shooters at 110 to 160, barrier 2 at 450 those
// at 410 to 460. Player 1's beam runs down from 30 while y <= barrier y - 5:
// to 96 for barrier 1 (limit 96) and 206 for barrier 2 (limit 207); player
// 2's runs up from 245 while y >= barrier y: to 102 and to 212 (limit 212).
// An open shot runs the whole way, to 272 or to 3.
TEST(ShotRules, BarrierCoverEndsExactlyAtFortyLeftAndTenRight) {
  const Barrier b1{150, 101}, b2{450, 212};
  const Case cases[] = {
      {"41 left of barrier 1: open", P1, 109, 300, b1, b2, 272, false},
      {"40 left of barrier 1: covered", P1, 110, 300, b1, b2, 96, false},
      {"10 right of barrier 1: covered", P1, 160, 300, b1, b2, 96, false},
      {"11 right of barrier 1: open", P1, 161, 300, b1, b2, 272, false},
      {"41 left of barrier 2: open", P1, 409, 300, b1, b2, 272, false},
      {"40 left of barrier 2: covered", P1, 410, 300, b1, b2, 206, false},
      {"10 right of barrier 2: covered", P1, 460, 300, b1, b2, 206, false},
      {"11 right of barrier 2: open", P1, 461, 300, b1, b2, 272, false},
      {"41 left of barrier 1: open", P2, 109, 300, b1, b2, 3, false},
      {"40 left of barrier 1: covered", P2, 110, 300, b1, b2, 102, false},
      {"10 right of barrier 1: covered", P2, 160, 300, b1, b2, 102, false},
      {"11 right of barrier 1: open", P2, 161, 300, b1, b2, 3, false},
      {"41 left of barrier 2: open", P2, 409, 300, b1, b2, 3, false},
      {"40 left of barrier 2: covered", P2, 410, 300, b1, b2, 212, false},
      {"10 right of barrier 2: covered", P2, 460, 300, b1, b2, 212, false},
      {"11 right of barrier 2: open", P2, 461, 300, b1, b2, 3, false},
  };
  for (const Case& c : cases) check_shot(c);
}

// Only the shooter's x counts for cover, and cover comes before a hit. Where
// the barriers overlap (barrier 1 at 330 covers 290 to 340, barrier 2 at 320
// covers 280 to 330), barrier 1 is asked first.
TEST(ShotRules, CoverLooksOnlyAtTheShooterAndBarrier1First) {
  const Barrier b1{150, 101}, b2{450, 212};
  const Barrier over1{330, 101}, over2{320, 212};
  const Case cases[] = {
      {"open shooter hits a target under cover", P1, 161, 155, b1, b2, 272, true},
      {"covered shooter misses an open target beside it", P1, 160, 170, b1, b2, 96, false},
      {"aligned tanks under barrier 2", P1, 430, 430, b1, b2, 206, false},
      {"open shooter hits a target under cover", P2, 409, 415, b1, b2, 3, true},
      {"covered shooter misses an open target beside it", P2, 410, 400, b1, b2, 212, false},
      {"aligned tanks under barrier 1", P2, 130, 130, b1, b2, 102, false},
      {"under both: barrier 1", P1, 300, 500, over1, over2, 96, false},
      {"under barrier 2 only", P1, 285, 500, over1, over2, 206, false},
      {"under barrier 1 only", P1, 335, 500, over1, over2, 96, false},
      {"under both: barrier 1", P2, 300, 500, over1, over2, 102, false},
      {"under barrier 2 only", P2, 285, 500, over1, over2, 212, false},
      {"under barrier 1 only", P2, 335, 500, over1, over2, 102, false},
  };
  for (const Case& c : cases) check_shot(c);
}

// With both barriers out of the way (at 40 and 619: cover 0 to 50 and 579
// to 629) a shot from 300 hits a tank whose x is 290 to 310.
TEST(ShotRules, HitNeedsTheTanksWithinTenEitherWay) {
  const Barrier b1{40, 101}, b2{619, 212};
  const Case cases[] = {
      {"11 to the left: miss", P1, 300, 289, b1, b2, 272, false},
      {"10 to the left: hit", P1, 300, 290, b1, b2, 272, true},
      {"aligned: hit", P1, 300, 300, b1, b2, 272, true},
      {"10 to the right: hit", P1, 300, 310, b1, b2, 272, true},
      {"11 to the right: miss", P1, 300, 311, b1, b2, 272, false},
      {"11 to the left: miss", P2, 300, 289, b1, b2, 3, false},
      {"10 to the left: hit", P2, 300, 290, b1, b2, 3, true},
      {"aligned: hit", P2, 300, 300, b1, b2, 3, true},
      {"10 to the right: hit", P2, 300, 310, b1, b2, 3, true},
      {"11 to the right: miss", P2, 300, 311, b1, b2, 3, false},
  };
  for (const Case& c : cases) check_shot(c);
}

// A blocked beam ends at the barrier's height: player 1's last put is at
// or above y - 5, player 2's at or below y, limits included. Barrier
// heights run from 40 to 239.
TEST(ShotRules, BlockedBeamEndsAtTheBarriersHeight) {
  struct Height {
    Shooter shooter;
    int barrier_y;
    int beam_ends;
  };
  const Height cases[] = {
      {P1, 40, 30},    // 30 <= 35: a single put
      {P1, 100, 85},   // 96 > 95
      {P1, 101, 96},   // the limit itself
      {P1, 102, 96},   // 107 > 97
      {P1, 239, 228},  // 239 > 234
      {P2, 40, 47},    // 47 >= 40, 36 < 40
      {P2, 211, 212},  // 201 < 211
      {P2, 212, 212},  // the limit itself
      {P2, 213, 223},  // 212 < 213
      {P2, 239, 245},  // a single put
  };
  for (const Height& h : cases) {
    SCOPED_TRACE(std::string(name_of(h.shooter)) + ", barrier at y " + std::to_string(h.barrier_y));
    for (int barrier = 1; barrier <= 2; ++barrier) {
      SCOPED_TRACE(barrier == 1 ? "barrier 1" : "barrier 2");
      const Barrier covering{320, h.barrier_y}, aside{40, 101};
      check_shot({"blocked", h.shooter, 300, 500, barrier == 1 ? covering : aside,
                  barrier == 1 ? Barrier{619, 212} : covering, h.beam_ends, false});
    }
  }
}

// The hit that takes the last armour point ends the round, won by the
// shooter, with the battlefield left as it was; one point more and a new
// field starts.
TEST(ShotRules, LastArmourPointEndsTheRoundForTheShooter) {
  struct End {
    Shooter shooter;
    int armour;  // the target's, before the hit
    std::optional<RoundOutcome> outcome;
  };
  const End cases[] = {
      {P1, 1, RoundOutcome::Player1Won},
      {P1, 2, std::nullopt},
      {P2, 1, RoundOutcome::Player2Won},
      {P2, 2, std::nullopt},
  };
  for (const End& e : cases) {
    SCOPED_TRACE(std::string(name_of(e.shooter)) + " hits at armour " + std::to_string(e.armour));
    ShotField f;
    f.place(300, 300, {40, 101}, {619, 212});
    f.target(e.shooter).armour = e.armour;
    const display::Pixels before = f.display.pixels();
    EXPECT_EQ(f.fire(e.shooter), e.outcome);
    EXPECT_EQ(f.target(e.shooter).armour, e.armour - 1);
    EXPECT_EQ(f.shooter(e.shooter).armour, 10);
    f.beam();
    if (e.outcome) {
      EXPECT_TRUE(f.after_beam.empty()) << "a new field after the round's last hit";
      EXPECT_EQ(f.state.barrier1.x, 40);
      EXPECT_TRUE(test_support::same_screen(f.display.pixels(), before));
    } else {
      EXPECT_EQ(f.after_beam, kNewFieldTanks);
    }
  }
}

}  // namespace

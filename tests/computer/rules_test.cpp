// The rules the computer plays by, and its choice of key, on constructed
// positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "computer/rules.h"
#include "computer/tank_keys.h"

namespace {

using computer::Action;
using computer::Barrier;

struct CoverCase {
  int x;
  bool covered;
};

// A barrier at x 300 stops shots from 260 to 310.
TEST(Rules, ABarrierCoversFortyLeftAndTenRightOfItsCentre) {
  const std::vector<Barrier> barriers{{300, 100}};
  for (const CoverCase& c : {CoverCase{259, false}, CoverCase{260, true}, CoverCase{300, true},
                             CoverCase{310, true}, CoverCase{311, false}}) {
    EXPECT_EQ(computer::covered(c.x, barriers), c.covered) << c.x;
  }
}

struct HitCase {
  int shooter;
  int target;
  bool hits;
};

TEST(Rules, ABeamHitsWithinTenPixelsUnlessABarrierCoversTheShooter) {
  const std::vector<Barrier> barriers{{100, 60}, {500, 200}};
  for (const HitCase& c :
       {HitCase{300, 300, true}, HitCase{300, 310, true}, HitCase{310, 300, true},
        HitCase{2, 12, true}, HitCase{22, 10, false}, HitCase{300, 320, false},
        HitCase{100, 100, false}, HitCase{111, 101, true}, HitCase{460, 460, false},
        HitCase{459, 460, true}}) {
    EXPECT_EQ(computer::hits(c.shooter, c.target, barriers), c.hits)
        << c.shooter << " at " << c.target;
  }
}

TEST(Rules, AStepIsTenPixelsWithinTheEdges) {
  EXPECT_EQ(computer::moved(200, Action::Left), 190);
  EXPECT_EQ(computer::moved(200, Action::Right), 210);
  EXPECT_EQ(computer::moved(10, Action::Left), 2);
  EXPECT_EQ(computer::moved(2, Action::Right), 12);
  EXPECT_EQ(computer::moved(575, Action::Right), 580);
  EXPECT_EQ(computer::moved(300, Action::Fire), 300);
}

struct FiringCase {
  const char* name;
  int from;
  int target;
  std::vector<Barrier> barriers;
  bool found;
  int steps;  // negative: to the left
  int at;
};

class FiringColumn : public ::testing::TestWithParam<FiringCase> {};

// The nearest column it can hit from, walking from where it stands.
TEST_P(FiringColumn, IsTheNearestOpenColumnWithinReach) {
  const FiringCase& c = GetParam();
  int steps = 0;
  int at = 0;
  ASSERT_EQ(computer::firing_column(c.from, c.target, c.barriers, steps, at), c.found);
  if (!c.found) return;
  EXPECT_EQ(steps, c.steps);
  EXPECT_EQ(at, c.at);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, FiringColumn,
    ::testing::Values(FiringCase{"here", 300, 300, {}, true, 0, 300},
                      FiringCase{"one_step_off_fires_from_here", 300, 310, {}, true, 0, 300},
                      FiringCase{"walks_right", 200, 300, {}, true, 9, 290},
                      FiringCase{"walks_left", 400, 300, {}, true, -9, 310},
                      // Its own column covered: the nearest open one within reach.
                      FiringCase{"covered_here", 300, 300, {{340, 100}}, true, -1, 290},
                      // From the left edge's lattice (2, 12, ...), 8 pixels off still reaches.
                      FiringCase{"edge_lattice", 2, 20, {}, true, 1, 12},
                      // Every column within reach of the target is covered.
                      FiringCase{"unreachable", 100, 300, {{330, 100}}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
  contract::Player player;
  const char* typed;
  const char* becomes;
};

// Either set of battle keys drives the human's tank.
TEST(TankKeys, TheOtherTanksKeysDriveTheHumansTank) {
  using contract::Player;
  for (const KeyCase& c : {KeyCase{Player::One, "4", ","}, KeyCase{Player::One, "6", "."},
                           KeyCase{Player::One, "0", " "}, KeyCase{Player::One, ",", ","},
                           KeyCase{Player::One, "q", "q"}, KeyCase{Player::Two, ",", "4"},
                           KeyCase{Player::Two, "<", "4"}, KeyCase{Player::Two, ".", "6"},
                           KeyCase{Player::Two, ">", "6"}, KeyCase{Player::Two, " ", "0"},
                           KeyCase{Player::Two, "6", "6"}, KeyCase{Player::Two, "P", "P"}}) {
    EXPECT_EQ(contract::as_player_key(c.player, c.typed), c.becomes) << c.typed;
  }
  EXPECT_EQ(computer::key_for(Player::One, Action::Fire), " ");
  EXPECT_EQ(computer::key_for(Player::Two, Action::Left), "4");
  EXPECT_EQ(computer::key_for(Player::Two, Action::None), "");
}

}  // namespace

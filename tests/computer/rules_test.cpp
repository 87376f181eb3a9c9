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
using computer::Level;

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

struct ChoiceCase {
  const char* name;
  int me;
  int them;
  std::vector<Barrier> barriers;
  Action expected;
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

// Every level fires exactly when its beam would hit, and moves otherwise.
TEST_P(Choice, FiresExactlyWhenABeamWouldHit) {
  const ChoiceCase& c = GetParam();
  for (Level level : {Level::Easy, Level::Normal, Level::Hard}) {
    const computer::Position position{c.me, c.them, c.barriers};
    EXPECT_EQ(computer::choose(position, computer::profile(level)), c.expected)
        << computer::level_name(level);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Positions, Choice,
    ::testing::Values(
        ChoiceCase{"aligned", 300, 300, {}, Action::Fire},
        ChoiceCase{"ten_apart", 300, 310, {}, Action::Fire},
        ChoiceCase{"clamped_edge", 2, 12, {}, Action::Fire},
        ChoiceCase{"twenty_apart_walks_right", 300, 320, {}, Action::Right},
        ChoiceCase{"far_left_walks_left", 400, 200, {}, Action::Left},
        ChoiceCase{"twelve_apart_walks", 22, 10, {}, Action::Left},
        // Covered where it stands, the other tank covered too: the nearest
        // free column within reach is to its right.
        ChoiceCase{"aligned_but_covered", 300, 300, {{300, 100}}, Action::Right},
        ChoiceCase{"in_reach_covered_steps_out", 265, 270, {{300, 100}, {600, 100}}, Action::Left},
        // Every column within reach of the other tank is covered: it waits
        // where it is free to fire.
        ChoiceCase{"unreachable_waits", 100, 300, {{330, 100}}, Action::None},
        ChoiceCase{"unreachable_leaves_cover", 340, 300, {{330, 100}}, Action::Right}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Choice, ADodgerStepsAwayFromATankThatCanHitIt) {
  // Covered itself, the other tank free and within reach.
  const std::vector<Barrier> barriers{{335, 100}};
  const computer::Position position{300, 290, barriers};
  EXPECT_EQ(computer::choose(position, computer::profile(Level::Hard)), Action::Right);
  const std::vector<Barrier> edge_barriers{{600, 100}};
  const computer::Position at_edge{580, 580, edge_barriers};
  // Both covered at the right edge: nothing threatens; it walks out left.
  EXPECT_EQ(computer::choose(at_edge, computer::profile(Level::Hard)), Action::Left);
}

TEST(Choice, SlipsMakeShotsThatCannotHit) {
  const std::vector<Barrier> barriers{{300, 100}};
  const computer::Profile& easy = computer::profile(Level::Easy);
  EXPECT_EQ(computer::choose({300, 320, {}}, easy, {.misjudges_reach = true}), Action::Fire);
  EXPECT_EQ(computer::choose({300, 330, {}}, easy, {.misjudges_reach = true}), Action::Right);
  EXPECT_EQ(computer::choose({300, 300, barriers}, easy, {.forgets_barrier = true}), Action::Fire);
}

TEST(Choice, FiringEarlyShootsFromOneStepOff) {
  const computer::Profile& hard = computer::profile(Level::Hard);
  EXPECT_EQ(computer::choose({300, 320, {}}, hard, {.fires_early = true}), Action::Fire);
  EXPECT_EQ(computer::choose({300, 320, {}}, hard), Action::Right);
}

TEST(Choice, AWalkingTankIsNotChased) {
  const computer::Profile& hard = computer::profile(Level::Hard);
  // Coming this way: it stays and lets it come.
  EXPECT_EQ(computer::choose({300, 200, {}, 1}, hard), Action::None);
  EXPECT_EQ(computer::choose({300, 200, {}, 0}, hard), Action::Left);
  // Walking away, with a barrier near: it gets ready beside the barrier,
  // where the tank's last step back into reach is covered.
  const std::vector<Barrier> barriers{{300, 100}};
  EXPECT_EQ(computer::choose({310, 200, barriers, -1}, hard), Action::Right);
  EXPECT_EQ(computer::choose({320, 200, barriers, -1}, hard), Action::None);
  // The walker chases whatever it sees.
  EXPECT_EQ(computer::choose({300, 200, {}, 1}, computer::profile(Level::Walker)), Action::Left);
}

TEST(Choice, NoStepIntoAColumnWhereItCanBeHitAndCannotAnswer) {
  // The way to a shot at 210 is through 220, covered and within reach.
  const std::vector<Barrier> barriers{{259, 100}, {303, 150}};
  const computer::Profile& hard = computer::profile(Level::Hard);
  EXPECT_EQ(computer::choose({230, 210, barriers}, hard), Action::None);
  EXPECT_EQ(computer::choose({230, 210, barriers}, hard, {.dares = true}), Action::Left);
}

TEST(Choice, TheWalkerIgnoresBarriers) {
  const std::vector<Barrier> barriers{{300, 100}};
  const computer::Profile& walker = computer::profile(Level::Walker);
  EXPECT_EQ(computer::choose({300, 300, barriers}, walker), Action::Fire);
  EXPECT_EQ(computer::choose({200, 300, barriers}, walker), Action::Right);
}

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

// One tank's player on constructed fields: a game of its own where the
// other tank stands still and never fires, and the player's keys move its
// tank as key reads 1/60 s apart take them from one queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "computer/brain.h"
#include "computer/rules.h"

namespace {

using computer::Barrier;
using computer::Level;
using contract::Nanos;
using std::chrono::milliseconds;

struct Pressed {
  Nanos at;  // when the game read it
  computer::Action action;
  int from;  // where its tank stood
};

struct Played {
  std::vector<Pressed> keys;
  bool hit = false;  // a shot of its hit the other tank, which ended the play
};

constexpr Nanos kRead{16'666'667};

// Where the top tank stands at a time.
using Walk = std::function<int(Nanos)>;

// The bottom tank's player at `level` from `me`, the top tank where `them`
// says, for `length`; the field shows at 0. Its shots hit as if the other
// tank stood at `truth` (where the picture shows it unless given).
Played play(Level level, int me, const Walk& them, const std::vector<Barrier>& barriers,
            Nanos length, std::uint64_t seed = 11, std::optional<int> truth = std::nullopt) {
  computer::Sight sight;
  sight.scene = computer::Scene::Battle;
  sight.top_x = them(Nanos{0});
  sight.bottom_x = me;
  sight.barrier_count = static_cast<int>(barriers.size());
  for (std::size_t i = 0; i < barriers.size(); ++i) sight.barriers[i] = barriers[i];
  computer::Brain brain(contract::Player::Two, level, seed);
  computer::Hand hand;
  std::deque<contract::KeyString> queue;
  Played played;
  for (Nanos now{0}; now < length; now += kRead) {
    sight.top_x = them(now);
    brain.see(sight, contract::Moment::KeyRead, now, hand);
    brain.act(now, hand);
    hand.deliver([&queue](const contract::KeyString& key) { queue.push_back(key); });
    // The read.
    const bool took = !queue.empty();
    if (took) {
      const contract::KeyString key = queue.front();
      queue.pop_front();
      const computer::Action action = key == "4"   ? computer::Action::Left
                                      : key == "6" ? computer::Action::Right
                                                   : computer::Action::Fire;
      played.keys.push_back({now, action, sight.bottom_x});
      if (action == computer::Action::Fire) {
        if (computer::hits(sight.bottom_x, truth.value_or(sight.top_x), barriers)) {
          played.hit = true;
          return played;
        }
      } else {
        sight.bottom_x = computer::moved(sight.bottom_x, action);
      }
    }
    hand.read(took);
  }
  return played;
}

// The top tank standing at `x`.
Played play(Level level, int me, int x, const std::vector<Barrier>& barriers, Nanos length,
            std::optional<int> truth = std::nullopt) {
  return play(
      level, me, [x](Nanos) { return x; }, barriers, length, 11, truth);
}

constexpr Level kLevels[] = {Level::Easy, Level::Normal, Level::Hard};

TEST(Brain, FiresAtATankInReachOnceItHasTakenTheFieldIn) {
  for (Level level : kLevels) {
    const Played p = play(level, 300, 310, {}, std::chrono::seconds(2));
    ASSERT_FALSE(p.keys.empty()) << computer::level_name(level);
    EXPECT_EQ(p.keys.front().action, computer::Action::Fire) << computer::level_name(level);
    EXPECT_GE(p.keys.front().at, computer::profile(level).reaction) << computer::level_name(level);
    EXPECT_TRUE(p.hit) << computer::level_name(level);
  }
}

TEST(Brain, UnderABarrierItStepsToAnOpenColumnThatReachesAndFiresThere) {
  // The barrier covers 300 to 350: 290 is open and within reach of 300.
  const Played p = play(Level::Hard, 300, 300, {{340, 100}}, std::chrono::seconds(2));
  ASSERT_EQ(p.keys.size(), 2U);
  EXPECT_EQ(p.keys[0].action, computer::Action::Left);
  EXPECT_EQ(p.keys[1].action, computer::Action::Fire);
  EXPECT_EQ(p.keys[1].from, 290);
  EXPECT_TRUE(p.hit);
}

// Shots that change nothing show the other tank is not where it seems: no
// more than three from one column before it moves.
TEST(Brain, NoVolleyOfMoreThanThreeShotsFromAColumnThatCannotReach) {
  for (Level level : kLevels) {
    const Played p = play(level, 300, 300, {}, std::chrono::seconds(4), 500);
    ASSERT_FALSE(p.hit);
    int run = 0;
    int longest = 0;
    bool moved = false;
    for (const Pressed& k : p.keys) {
      run = k.action == computer::Action::Fire ? run + 1 : 0;
      longest = std::max(longest, run);
      moved = moved || k.action != computer::Action::Fire;
    }
    EXPECT_LE(longest, 3) << computer::level_name(level);
    EXPECT_GE(longest, 1) << computer::level_name(level);
    EXPECT_TRUE(moved) << computer::level_name(level);
  }
}

TEST(Brain, ItStepsOutOfTheReachOfATankItCannotAnswer) {
  // Covered at 300, the other tank open at 290, within reach: out, to the
  // right, before anything else.
  for (Level level : {Level::Normal, Level::Hard}) {
    const Played p = play(level, 300, 290, {{340, 100}}, milliseconds(600));
    ASSERT_FALSE(p.keys.empty()) << computer::level_name(level);
    EXPECT_EQ(p.keys.front().action, computer::Action::Right) << computer::level_name(level);
  }
}

TEST(Brain, TheStepIntoReachComesWithTheShot) {
  for (Level level : kLevels) {
    const computer::Profile& profile = computer::profile(level);
    const Played p = play(level, 200, 300, {}, std::chrono::seconds(5));
    ASSERT_TRUE(p.hit) << computer::level_name(level);
    ASSERT_GE(p.keys.size(), 10U);
    // Nine steps to 290, then the shot; a level that misjudges the reach
    // may fire from one step too far before.
    for (std::size_t i = 0; i + 1 < p.keys.size(); ++i) {
      if (p.keys[i].action == computer::Action::Fire) {
        EXPECT_EQ(p.keys[i].from, 280) << computer::level_name(level);
      } else {
        EXPECT_EQ(p.keys[i].action, computer::Action::Right) << computer::level_name(level);
      }
    }
    const Pressed& step = p.keys[p.keys.size() - 2];
    const Pressed& shot = p.keys.back();
    EXPECT_EQ(shot.from, 290);
    // The shot follows the step into reach as the chord's second finger,
    // no later than a read after its longest gap.
    EXPECT_LE(shot.at - step.at, profile.chord_most + kRead) << computer::level_name(level);
    // The walk before it at the level's pace, which varies.
    const auto least =
        std::chrono::duration_cast<Nanos>(profile.step_gap * (1 - profile.step_spread)) - kRead;
    for (std::size_t i = 1; i + 2 < p.keys.size(); ++i) {
      if (p.keys[i].action != computer::Action::Right) continue;
      EXPECT_GE(p.keys[i].at - p.keys[i - 1].at, least) << computer::level_name(level);
    }
  }
}

// A shot into the reach of a tank that can answer leaves the player there
// if it misses; hard steps back out in the same movement, so that the keys
// after the shot, read at once, take it out of reach. Normal does so only
// in a crowded queue, easy never.
TEST(Brain, AfterAShotIntoMutualReachHardStepsBackAtOnce) {
  struct Case {
    Level level;
    bool steps_back;
  };
  for (const Case c :
       {Case{Level::Easy, false}, Case{Level::Normal, false}, Case{Level::Hard, true}}) {
    // Its shots miss: the other tank is not where it seems.
    const Played p = play(c.level, 200, 300, {}, std::chrono::seconds(5), 600);
    // The first shot from within reach (a level that misjudges the reach
    // may fire from a step too far before).
    const auto shot = std::find_if(p.keys.begin(), p.keys.end(), [](const Pressed& k) {
      return k.action == computer::Action::Fire && computer::in_reach(k.from, 300);
    });
    ASSERT_NE(shot, p.keys.end()) << computer::level_name(c.level);
    ASSERT_NE(shot + 1, p.keys.end()) << computer::level_name(c.level);
    const Pressed& after = *(shot + 1);
    const bool stepped_back = after.at - shot->at <= kRead &&
                              after.action == computer::Action::Left &&
                              !computer::in_reach(computer::moved(after.from, after.action), 300);
    EXPECT_EQ(stepped_back, c.steps_back) << computer::level_name(c.level);
  }
}

// A shot the hand gave up (a new field showed while it waited for room)
// never goes off: nothing to wait for, the player fires again.
TEST(Brain, AShotTheHandGaveUpIsFiredAgain) {
  computer::Sight sight;
  sight.scene = computer::Scene::Battle;
  sight.top_x = 310;
  sight.bottom_x = 300;
  computer::Brain brain(contract::Player::Two, Level::Hard, 11);
  computer::Hand hand;
  // The other player's keys fill the queue.
  for (std::size_t i = 0; i < contract::kKeyQueueSize; ++i) hand.typed();
  Nanos now{0};
  for (; now < std::chrono::seconds(1) && !hand.holding(); now += kRead) {
    brain.see(sight, contract::Moment::KeyRead, now, hand);
    brain.act(now, hand);
  }
  ASSERT_TRUE(hand.holding()) << "it never fired";
  brain.lost(hand.drop_held());
  // The queue empties; it fires again within its reaction and a read.
  hand.read(false);
  int shots = 0;
  const Nanos until = now + computer::profile(Level::Hard).reaction +
                      computer::profile(Level::Hard).reaction_spread + milliseconds(500);
  for (; now < until && shots == 0; now += kRead) {
    brain.see(sight, contract::Moment::KeyRead, now, hand);
    brain.act(now, hand);
    hand.deliver([&shots](const contract::KeyString& key) { shots += key == "0" ? 1 : 0; });
    hand.read(false);
  }
  EXPECT_EQ(shots, 1);
}

TEST(Brain, ATankNoShotCanReachIsAwaitedWhereItMustComeOutAndDrawnOut) {
  // The barrier covers 180 to 230: from the tank at 200 every column within
  // reach is covered, so nothing can hit it, and it hits nothing. Coming
  // out to the right, it is first in reach at 230, from 240.
  const std::vector<Barrier> barriers{{220, 100}};
  for (Level level : kLevels) {
    const Played p = play(level, 400, 200, barriers, std::chrono::seconds(40));
    ASSERT_FALSE(p.keys.empty());
    Nanos last{0};
    int closest = 400;
    bool waited_there = false;
    for (const Pressed& k : p.keys) {
      EXPECT_NE(k.action, computer::Action::Fire) << computer::level_name(level);
      EXPECT_LT(k.at - last, std::chrono::seconds(3)) << computer::level_name(level);
      last = k.at;
      const int to = computer::moved(k.from, k.action);
      closest = std::min(closest, to);
      waited_there = waited_there || to == 240;
    }
    EXPECT_LT(std::chrono::seconds(40) - last, std::chrono::seconds(3));
    EXPECT_TRUE(waited_there) << computer::level_name(level);
    // Offering itself, it steps no nearer than the barrier's edge.
    EXPECT_GE(closest, 230) << computer::level_name(level);
  }
}

// A tank that keeps walking one way is where it will be, not where it was
// seen: one crossing the player's column a step every 50 ms is in reach for
// 150 ms, less than a reaction, so only a player that expects it to walk on
// (normal, hard) fires into it as it comes, from where it waits; one that
// fires at where it saw it (easy) shoots behind it.
TEST(Brain, ATankThatKeepsWalkingIsMetWhereItWillBe) {
  const Nanos step_every = milliseconds(50);
  const auto walker = [step_every](int from, int way) {
    return [=](Nanos now) {
      return std::clamp(from + way * computer::kStep * static_cast<int>(now / step_every),
                        computer::kLeftmost, computer::kRightmost);
    };
  };
  // Each level's hits of 16 crossings: 8 seeds, each way.
  const auto hits = [&](Level level) {
    int count = 0;
    for (const int way : {1, -1}) {
      for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        const Played p =
            play(level, 300, walker(way > 0 ? 150 : 450, way), {}, milliseconds(900), seed);
        count += p.hit ? 1 : 0;
      }
    }
    return count;
  };
  EXPECT_EQ(hits(Level::Hard), 16);
  EXPECT_GE(hits(Level::Normal), 14) << "it misjudges a step now and then";
  EXPECT_EQ(hits(Level::Easy), 0);
}

}  // namespace

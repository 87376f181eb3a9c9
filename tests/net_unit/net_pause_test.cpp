// The online pause rule: only the side that paused ends its pause (or the
// other side, once it has lasted its most), and the other side's keys wait
// for it instead of being swallowed, entering the program as its key queue
// has room.
#include "net/net_pause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kind = contract::KeyEvent::Kind;

namespace {

struct Program final : contract::InputSink {
  std::string got;  // one letter an event: the key, P pause, B break, S shift
  void deliver(const contract::KeyEvent& e) override {
    got += e.kind == Kind::Pause   ? "P"
           : e.kind == Kind::Break ? "B"
           : e.kind == Kind::Shift ? "S"
                                   : e.key;
  }
};

net::PauseRule::Clock::time_point now_for_test{};
net::PauseRule::Clock::time_point frozen_clock() {
  return now_for_test;
}

// Events as `1x` (player one types x), `2P` (player two pauses) ...
void type(net::PauseRule& rule, Program& program, const std::vector<std::string>& events) {
  for (const std::string& e : events) {
    const contract::Player player = e[0] == '1' ? contract::Player::One : contract::Player::Two;
    const char c = e[1];
    const contract::KeyEvent event = c == 'P'   ? contract::KeyEvent{Kind::Pause, ""}
                                     : c == 'B' ? contract::KeyEvent{Kind::Break, ""}
                                     : c == 'S' ? contract::KeyEvent{Kind::Shift, ""}
                                                : contract::KeyEvent::keystroke(std::string(1, c));
    rule.deliver(player, event, program);
  }
}

TEST(PauseRule, OnlyThePauserEndsItAndTheOthersKeysFollow) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    const char* program_gets;
    bool still_paused;
  };
  const std::vector<Case> cases = {
      {"no pause", {"1a", "2b"}, "ab", false},
      {"the pauser ends it", {"2P", "2x", "1a"}, "Pxa", false},
      {"the other side waits", {"2P", "1a", "1b"}, "P", true},
      {"and follows the ending key", {"2P", "1a", "1b", "2x"}, "Pxab", false},
      {"break ends it too", {"1P", "2a", "1B"}, "PBa", false},
      {"shift passes", {"2P", "1S"}, "PS", true},
      {"a held pause pauses next", {"2P", "1P", "1a", "2x", "2y"}, "PxPay", false},
      {"the attack: pauses on end, the second within the gap dropped",
       {"2P", "1a", "2x", "2P", "1b", "2y", "2P", "1c", "2z"},
       "Pxabycz",
       false},
  };
  for (const Case& c : cases) {
    net::PauseRule rule(net::kPauseMost, &frozen_clock);
    Program program;
    type(rule, program, c.events);
    EXPECT_EQ(program.got, c.program_gets) << c.name;
    EXPECT_EQ(rule.paused_by().has_value(), c.still_paused) << c.name;
  }
}

TEST(PauseRule, EachSidePausesAtMostOnceInTheGap) {
  net::PauseRule rule(net::kPauseMost, &frozen_clock);
  Program program;
  now_for_test = {};
  type(rule, program, {"2P", "2x"});
  now_for_test += net::kPauseGap - std::chrono::milliseconds(1);
  type(rule, program, {"2P", "1P", "1a"});  // player two's is too soon, player one's is not
  now_for_test += std::chrono::milliseconds(1);
  type(rule, program, {"2P", "2x"});
  EXPECT_EQ(program.got, "PxPaPx");
}

TEST(PauseRule, WhatWaitedEntersAsTheProgramsQueueHasRoom) {
  net::PauseRule rule(net::kPauseMost, &frozen_clock);
  Program program;
  now_for_test = {};
  const std::string typed = "abcdefghijklmnopqrst";  // 20, more than the queue's 15
  type(rule, program, {"2P"});
  for (char c : typed) type(rule, program, {std::string("1") + c});
  type(rule, program, {"2x", "1z"});  // the end of the pause, and a key behind what waits
  EXPECT_EQ(program.got, "Px" + typed.substr(0, 15));
  EXPECT_EQ(rule.waiting(), 6U);
  rule.read("a");  // a read that takes a key frees one place
  rule.release(program);
  EXPECT_EQ(program.got, "Px" + typed.substr(0, 16));
  rule.read("");  // one that finds nothing: the queue is empty
  rule.release(program);
  EXPECT_EQ(program.got, "Px" + typed + "z");
  // Ten more fill the queue (five went in since the read); a key typed
  // while nothing waits still goes at once, as on one machine.
  for (int i = 0; i < 10; ++i) type(rule, program, {"1k"});
  type(rule, program, {"2y"});
  EXPECT_EQ(program.got, "Px" + typed + "z" + std::string(10, 'k') + "y");
  EXPECT_EQ(rule.waiting(), 0U);
}

TEST(PauseRule, AtMostSoManyKeysWait) {
  net::PauseRule rule(net::kPauseMost, &frozen_clock);
  Program program;
  type(rule, program, {"2P"});
  for (std::size_t i = 0; i < net::PauseRule::kMaxWaiting + 10; ++i) type(rule, program, {"1a"});
  EXPECT_EQ(rule.waiting(), net::PauseRule::kMaxWaiting);
}

TEST(PauseRule, APauseThatLastedItsMostEndsWithTheOtherSidesNextKey) {
  const std::chrono::milliseconds most{5000};
  net::PauseRule rule(most, &frozen_clock);
  Program program;
  now_for_test = {};
  type(rule, program, {"2P"});
  now_for_test += most - std::chrono::milliseconds(1);
  type(rule, program, {"1a"});  // typed before the pause had lasted its most: it waits
  EXPECT_EQ(rule.paused_for(), most - std::chrono::milliseconds(1));
  now_for_test += std::chrono::milliseconds(1);
  type(rule, program, {"1b"});  // ends it, taken away with it; what waited follows
  EXPECT_EQ(program.got, "Pba");
  EXPECT_FALSE(rule.paused_by().has_value());
  EXPECT_EQ(rule.paused_for(), std::chrono::milliseconds(0));
  // The side whose pause the other ended pauses again only once as long
  // has passed; the other side is free to.
  now_for_test += most - std::chrono::milliseconds(1);
  type(rule, program, {"2P", "1c"});
  EXPECT_EQ(program.got, "Pbac");
  now_for_test += std::chrono::milliseconds(1);
  type(rule, program, {"2P", "1d", "2e"});
  EXPECT_EQ(program.got, "PbacPed");
}

}  // namespace

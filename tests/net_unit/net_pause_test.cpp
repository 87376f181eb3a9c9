// The online pause rule: only the side that paused ends its pause, and the
// other side's keys wait for it instead of being swallowed.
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
    net::PauseRule rule(&frozen_clock);
    Program program;
    type(rule, program, c.events);
    EXPECT_EQ(program.got, c.program_gets) << c.name;
    EXPECT_EQ(rule.paused_by().has_value(), c.still_paused) << c.name;
  }
}

TEST(PauseRule, EachSidePausesAtMostOnceInTheGap) {
  net::PauseRule rule(&frozen_clock);
  Program program;
  now_for_test = {};
  type(rule, program, {"2P", "2x"});
  now_for_test += net::kPauseGap - std::chrono::milliseconds(1);
  type(rule, program, {"2P", "1P", "1a"});  // player two's is too soon, player one's is not
  now_for_test += std::chrono::milliseconds(1);
  type(rule, program, {"2P", "2x"});
  EXPECT_EQ(program.got, "PxPaPx");
}

}  // namespace

// How the window and the browser pace the program: runs of polls and waits
// against what each call is told to do.
#include "input/poll_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using contract::Moment;
using input::PollPolicy;

struct Call {
  Moment moment;
  bool arrived = false;  // input delivered by the call
  bool wait = false;     // a wait_until rather than a poll
};

// One letter per call: R return, P put, S sleep, W a wait; then '+' when the
// frame is held, '!' when the read comes after the program was busy.
std::string run(const std::vector<Call>& calls) {
  PollPolicy policy;
  std::string out;
  for (const Call& c : calls) {
    if (c.wait) {
      policy.waited(c.moment);
      out += "W ";
      continue;
    }
    const PollPolicy::Step step = policy.poll(c.moment, c.arrived);
    out += step.action == PollPolicy::Action::Put     ? 'P'
           : step.action == PollPolicy::Action::Sleep ? 'S'
                                                      : 'R';
    if (step.hold_frame) out += '+';
    if (step.read_after_busy) out += '!';
    out += ' ';
  }
  return out;
}

constexpr Moment kRead = Moment::KeyRead;
constexpr Moment kPut = Moment::Put;

TEST(PollPolicy, CallsAgainstWhatTheyDo) {
  const struct {
    const char* name;
    std::vector<Call> calls;
    std::string want;
  } cases[] = {
      {"a polling loop returns from its first empty read, sleeps from its second on",
       {{kRead}, {kRead}, {kRead}, {kRead}},
       "R! S S S "},
      {"a key arriving makes the next read the first again",
       {{kRead}, {kRead}, {kRead, true}, {kRead}, {kRead}},
       "R! S R R! S "},
      {"the first put after a read holds the frame, later ones do not",
       {{kRead}, {kPut}, {kPut}, {kPut}, {kRead}, {kRead}},
       "R! P+ P P R! S "},
      {"a put right after a read is held, after sleeping reads too",
       {{kRead}, {kRead}, {kPut}, {kRead}, {kPut}},
       "R! S P+ R! P+ "},
      {"a delay loop's polls never sleep and end the idle reads",
       {{kRead}, {kRead}, {Moment::Delay}, {kRead}, {kRead}, {kRead}},
       "R! S R R! S S "},
      {"a wait ends the idle reads and a put after it is not held",
       {{kRead}, {kRead}, {Moment::Paused, false, true}, {kRead}, {kRead}, {kPut}},
       "R! S W R! S P+ "},
      {"a wait between a read and a put: the put is not held",
       {{kRead}, {Moment::Delay, false, true}, {kPut}},
       "R! W P "},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.calls), c.want) << c.name;
}

TEST(PollPolicy, SleepingReadsStartOverWhenInputArrivesMeanwhile) {
  PollPolicy policy;
  EXPECT_EQ(policy.poll(kRead, false).action, PollPolicy::Action::Return);
  EXPECT_EQ(policy.poll(kRead, false).action, PollPolicy::Action::Sleep);
  policy.input_arrived();
  const PollPolicy::Step next = policy.poll(kRead, false);
  EXPECT_EQ(next.action, PollPolicy::Action::Return);
  EXPECT_TRUE(next.read_after_busy);
}

TEST(PollPolicy, DueRepeatsComeAsKeystrokesInTimeOrder) {
  using std::chrono::milliseconds;
  input::KeyRepeat repeats({milliseconds(100), milliseconds(50)});
  repeats.press(1, contract::Player::One, ",", milliseconds(0));
  repeats.press(2, contract::Player::Two, "6", milliseconds(20));
  std::vector<input::TimedKey> buffer;
  std::string keys;
  const auto deliver = [&](const contract::KeyEvent& e) {
    EXPECT_EQ(e.kind, contract::KeyEvent::Kind::Key);
    keys += e.key;
  };
  input::deliver_repeats(repeats, milliseconds(99), buffer, deliver);
  EXPECT_EQ(keys, "");
  input::deliver_repeats(repeats, milliseconds(200), buffer, deliver);
  // Player 1 at 100 and 150, player 2 at 120 and 170, then player 1 at 200.
  EXPECT_EQ(keys, ",6,6,");
}

}  // namespace

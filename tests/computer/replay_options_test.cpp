// murgolax-replay with the computer: its options, refused with one line and
// status 2 when bad, and the match lines of a demo and of a match against
// a script.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using ToolRun = test_support::Ran;

test_support::Ran replay_tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {MURGOLAX_REPLAY_EXE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test_support::run(argv);
}

struct BadCase {
  std::vector<std::string> arguments;
  const char* names;  // what the error line must name
};

TEST(ReplayComputerOptions, BadOnesAreRefusedWithOneLine) {
  for (const BadCase& c : {
           BadCase{{"--computer=expert", "--keys", "P"}, "'--computer'"},
           BadCase{{"--computer=hard", "--computer-side", "left", "--keys", "P"},
                   "'--computer-side'"},
           BadCase{{"--computer-side", "top", "--keys", "P"}, "'--computer-side'"},
           BadCase{{"--computer=hard", "--seed", "-3", "--keys", "P"}, "'--seed'"},
           BadCase{{"--computer=hard", "--seed", "18446744073709551616", "--keys", "P"},
                   "'--seed'"},
           BadCase{{"--seed", "4", "--keys", "P"}, "'--seed'"},
           BadCase{{"--demo=hard"}, "'--demo'"},
           BadCase{{"--demo=hard,best"}, "'--demo'"},
           BadCase{{"--demo=hard,normal", "--computer=easy"}, "exclude"},
           BadCase{{"--computer=hard"}, "'--keys'"},
       }) {
    std::string words;
    for (const std::string& arg : c.arguments) words += arg + " ";
    SCOPED_TRACE(words);
    const ToolRun run = replay_tool(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'murgolax-replay --help'"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.find("\nTry")) << "one line: " << run.err;
  }
}

// A demo without a script plays one match to its final result and ends.
TEST(ReplayComputerOptions, ADemoPlaysOneMatchToItsFinalResult) {
  const ToolRun run = replay_tool({"--demo=hard,normal", "--seed", "11"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_match(
      run.out,
      std::regex("match: player [12] won [0-5]-[0-5]\nscreen=final-result reads=[0-9]+\n")))
      << run.out;
  // The same seed, the same match.
  EXPECT_EQ(replay_tool({"--demo=hard,normal", "--seed", "11"}).out, run.out);
}

// The script is the human's keys: here player 1 starts, walks to and fro
// and never fires, and the computer wins every round; the human continues
// after each.
TEST(ReplayComputerOptions, AMatchAgainstAScriptEndsWithItsLine) {
  std::string keys = "P";
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 12; ++i) keys += " . . . . . idle*150 , , , , , idle*150";
    keys += " c";
  }
  const ToolRun run = replay_tool({"--computer=easy", "--keys", keys});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "match: player 2 won 0-5\n") << run.out;
}

}  // namespace

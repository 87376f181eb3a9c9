// murgolax-replay with the computer: its options, refused with one line and
// status 2 when bad, and the match lines of a demo and of a match against
// a script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun replay_tool(const std::string& arguments) {
  // Each test runs in a process of its own, perhaps at the same time.
  const std::string err_path =
      ::testing::TempDir() + "replay_options." + std::to_string(getpid()) + ".err";
  const std::string command = std::string(MURGOLAX_REPLAY_EXE) + " " + arguments + " 2>" + err_path;
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* err = std::fopen(err_path.c_str(), "r")) {
    while ((n = std::fread(buffer, 1, sizeof buffer, err)) > 0) run.err.append(buffer, n);
    std::fclose(err);
  }
  std::remove(err_path.c_str());
  return run;
}

struct BadCase {
  const char* arguments;
  const char* names;  // what the error line must name
};

TEST(ReplayComputerOptions, BadOnesAreRefusedWithOneLine) {
  for (const BadCase& c : {
           BadCase{"--computer=expert --keys P", "'--computer'"},
           BadCase{"--computer=hard --computer-side left --keys P", "'--computer-side'"},
           BadCase{"--computer-side top --keys P", "'--computer-side'"},
           BadCase{"--computer=hard --seed -3 --keys P", "'--seed'"},
           BadCase{"--computer=hard --seed 18446744073709551616 --keys P", "'--seed'"},
           BadCase{"--seed 4 --keys P", "'--seed'"},
           BadCase{"--demo=hard", "'--demo'"},
           BadCase{"--demo=hard,best", "'--demo'"},
           BadCase{"--demo=hard,normal --computer=easy", "exclude"},
           BadCase{"--computer=hard", "'--keys'"},
       }) {
    const ToolRun run = replay_tool(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_TRUE(run.out.empty()) << c.arguments;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_NE(run.err.find("Try 'murgolax-replay --help'"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.find("\nTry")) << "one line: " << run.err;
  }
}

// A demo without a script plays one match to its final result and ends.
TEST(ReplayComputerOptions, ADemoPlaysOneMatchToItsFinalResult) {
  const ToolRun run = replay_tool("--demo=hard,normal --seed 11");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_match(
      run.out,
      std::regex("match: player [12] won [0-5]-[0-5]\nscreen=final-result reads=[0-9]+\n")))
      << run.out;
  // The same seed, the same match.
  EXPECT_EQ(replay_tool("--demo=hard,normal --seed 11").out, run.out);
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
  const ToolRun run = replay_tool("--computer=easy --keys '" + keys + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "match: player 2 won 0-5\n") << run.out;
}

}  // namespace

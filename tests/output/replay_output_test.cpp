// The replay tool's output end to end: interrupted runs, and standard output
// that cannot be written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/read_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::wait_for;

// Starts the replay tool with `args`, its standard output going to `out`.
// Returns the process id.
pid_t start_replay(const std::vector<std::string>& args, const std::string& out) {
  std::vector<std::string> all = {MURGOLAX_REPLAY_EXE};
  all.insert(all.end(), args.begin(), args.end());
  return test_support::start(all, out);
}

TEST(ReplayOutputTest, InterruptedRunsLeaveNoTemporaryFile) {
  const test_support::TempDir temp("interrupted");
  const fs::path& dir = temp.path();
  const std::string shot = (dir / "shot.png").string();
  // One screenshot after another: most of the run is spent writing one, so
  // a signal at a random moment mostly falls inside a write. Every other
  // pair of runs also writes a GIF, whose temporary file lives all run long.
  const std::string gif = (dir / "run.gif").string();
  std::string script;
  for (int i = 0; i < 400; ++i) script += "shot:" + shot + " ";
  script += "idle";

  std::mt19937 random(12345);
  int interrupted = 0;
  constexpr int kRuns = 40;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::string> args = {"--keys", script};
    if (run % 4 >= 2) args.insert(args.end(), {"--gif", gif});
    const pid_t pid = start_replay(args, "/dev/null");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    const int signal_number = run % 2 == 0 ? SIGTERM : SIGINT;
    kill(pid, signal_number);
    const int status = wait_for(pid);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal_number) << "run " << run;
      ++interrupted;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "shot.png" || name == "run.gif") << "run " << run << " left " << name;
    }
  }
  EXPECT_GE(interrupted, kRuns / 2) << "too few runs were interrupted to show anything";
}

TEST(ReplayOutputTest, ScreenshotToStandardOutputComesBeforeTheSummary) {
  // Standard output is a regular file: the screenshot goes through the
  // descriptor, and the summary line follows it instead of overwriting it.
  const test_support::TempDir temp("stdout");
  const std::string out = temp.file("stdout.png");
  const int status = wait_for(start_replay({"--keys", "", "--png", "/dev/stdout"}, out));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string text = test_support::read_file(out);
  EXPECT_EQ(text.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const std::string summary = "IEND\xae\x42\x60\x82screen=title-menu reads=1\n";
  EXPECT_TRUE(text.ends_with(summary)) << text.size() << " bytes";
}

TEST(ReplayOutputTest, FullStandardOutputFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--keys", ""}, std::vector<std::string>{"--help"}}) {
    SCOPED_TRACE(args[0]);
    const pid_t pid = start_replay(args, "/dev/full");
    ASSERT_GT(pid, 0);
    const int status = wait_for(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  }
}

}  // namespace

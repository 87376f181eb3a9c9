// The replay tool's output end to end: interrupted runs, and standard output
// that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the replay tool with `args`, its standard output and error going to
// `out` (opened for writing). Returns the process id.
pid_t start_replay(const std::vector<std::string>& args, const char* out) {
  std::vector<std::string> all = {MURGOLAX_REPLAY_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out, O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return error == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

TEST(ReplayOutputTest, InterruptedRunsLeaveNoTemporaryFile) {
  std::string name = (fs::path(::testing::TempDir()) / "interrupted_XXXXXX").string();
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path dir = name;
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
  fs::remove_all(dir);
}

TEST(ReplayOutputTest, ScreenshotToStandardOutputComesBeforeTheSummary) {
  // Standard output is a regular file: the screenshot goes through the
  // descriptor, and the summary line follows it instead of overwriting it.
  const std::string out = (fs::path(::testing::TempDir()) / "stdout.png").string();
  std::ofstream(out) << "";
  const int status = wait_for(start_replay({"--keys", "", "--png", "/dev/stdout"}, out.c_str()));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::ifstream in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const std::string summary = "IEND\xae\x42\x60\x82screen=title-menu reads=1\n";
  EXPECT_TRUE(text.ends_with(summary)) << text.size() << " bytes";
  fs::remove(out);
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

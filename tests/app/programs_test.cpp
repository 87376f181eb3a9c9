// The two built programs on command lines that end before any window or
// replay: what goes to standard output and standard error, and the exit
// status. They run without a display, so none of these may need one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("murgolax-programs-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `program` with `args` (shell words), standard input from `input`.
  Ran run(const std::string& program, const std::string& args, const std::string& input = "") {
    const fs::path in = dir_ / "in", out = dir_ / "out", err = dir_ / "err";
    { std::ofstream(in, std::ios::binary) << input; }
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + program + "' " + args +
                                " <'" + in.string() + "' >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
  }

  fs::path dir_;
};

std::string try_help(const std::string& program) {
  return "Try '" + program + " --help' for more information.\n";
}

TEST_F(ProgramsTest, EachCommandLineEndsWithItsStreamsAndStatus) {
  struct Case {
    std::string program;
    std::string args;
    std::string input;
    int status;
    std::string out;  // all of standard output, or its start when it ends in "..."
    std::string err;  // all of standard error, or the start of its one line
  };
  std::vector<Case> cases = {
      {MURGOLAX_REPLAY_EXE, "--version", "", 0, "murgolax-replay " MURGOLAX_VERSION "\n", ""},
      {MURGOLAX_REPLAY_EXE, "-h", "", 0, "Usage: murgolax-replay ...", ""},
      {MURGOLAX_REPLAY_EXE, "--keys q --bogus", "", 2, "",
       "murgolax-replay: unknown option '--bogus'\n" + try_help("murgolax-replay")},
      {MURGOLAX_REPLAY_EXE, "--keys=ab", "", 2, "",
       "murgolax-replay: bad key script: line 1, column 1: bad token \"ab\": not a key ..."},
      {MURGOLAX_REPLAY_EXE, "--keys-file -", "q ab", 2, "",
       "murgolax-replay: standard input: line 1, column 3: bad token \"ab\": not a key ..."},
      {MURGOLAX_REPLAY_EXE, "--keys 'q y' --", "", 0, "screen=closing-screen reads=3\n", ""},
  };
#ifdef MURGOLAX_EXE
  const std::string missing = (dir_ / "missing.rec").string();
  const std::string nowhere = (dir_ / "no/such/dir/a.rec").string();
  const std::vector<Case> game = {
      {MURGOLAX_EXE, "--version", "", 0, "murgolax " MURGOLAX_VERSION "\n", ""},
      {MURGOLAX_EXE, "--help", "", 0, "Usage: murgolax [OPTION]......", ""},
      {MURGOLAX_EXE, "--host=-5", "", 2, "",
       "murgolax: option '--host': '-5' is no port: give 1 to 65535\n" + try_help("murgolax")},
      {MURGOLAX_EXE, "--window=800", "", 2, "",
       "murgolax: option '--window': '800' is no size: give WIDTHxHEIGHT, each 1 to 16384, e.g. "
       "1280x960\n" +
           try_help("murgolax")},
      {MURGOLAX_EXE, "--watch " + missing, "", 2, "",
       "murgolax: " + missing + ": No such file or directory\n"},
      {MURGOLAX_EXE, "--watch -", "murgolax-recording 1 x\n@0 ab\n", 2, "",
       "murgolax: standard input: line 2, column 4: bad token \"ab\": not a key ..."},
      {MURGOLAX_EXE, "--record " + nowhere, "", 2, "",
       "murgolax: " + nowhere + ": No such file or directory\n"},
  };
  cases.insert(cases.end(), game.begin(), game.end());
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(fs::path(c.program).filename().string() + " " + c.args);
    const Ran r = run(c.program, c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    const auto starts = [](const std::string& text, const std::string& want) {
      return want.ends_with("...")
                 ? text.substr(0, want.size() - 3) == want.substr(0, want.size() - 3)
                 : text == want;
    };
    EXPECT_TRUE(starts(r.out, c.out)) << r.out;
    EXPECT_TRUE(starts(r.err, c.err)) << r.err;
    if (c.err.ends_with("...")) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
    }
  }
}

}  // namespace

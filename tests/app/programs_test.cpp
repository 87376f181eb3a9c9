// The two built programs on command lines that end before any window or
// replay: what goes to standard output and standard error, and the exit
// status. They run without a display, so none of these may need one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::Ran;

class ProgramsTest : public test_support::TempDirTest {
 protected:
  // `program` with `args`, standard input from `input`, and no display.
  static Ran run(const std::string& program, const std::vector<std::string>& args,
                 const std::string& input = "") {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run(argv, {.input = input, .unset_env = {"DISPLAY", "WAYLAND_DISPLAY"}});
  }
};

std::string try_help(const std::string& program) {
  return "Try '" + program + " --help' for more information.\n";
}

TEST_F(ProgramsTest, EachCommandLineEndsWithItsStreamsAndStatus) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;  // all of standard output, or its start when it ends in "..."
    std::string err;  // all of standard error, or the start of its one line
  };
  std::vector<Case> cases = {
      {MURGOLAX_REPLAY_EXE, {"--version"}, "", 0, "murgolax-replay " MURGOLAX_VERSION "\n", ""},
      {MURGOLAX_REPLAY_EXE, {"-h"}, "", 0, "Usage: murgolax-replay ...", ""},
      {MURGOLAX_REPLAY_EXE,
       {"--keys", "q", "--bogus"},
       "",
       2,
       "",
       "murgolax-replay: unknown option '--bogus'\n" + try_help("murgolax-replay")},
      {MURGOLAX_REPLAY_EXE,
       {"--keys=ab"},
       "",
       2,
       "",
       "murgolax-replay: bad key script: line 1, column 1: bad token \"ab\": not a key ..."},
      {MURGOLAX_REPLAY_EXE,
       {"--keys-file", "-"},
       "q ab",
       2,
       "",
       "murgolax-replay: standard input: line 1, column 3: bad token \"ab\": not a key ..."},
      {MURGOLAX_REPLAY_EXE, {"--keys", "q y", "--"}, "", 0, "screen=closing-screen reads=3\n", ""},
  };
#ifdef MURGOLAX_EXE
  const std::string missing = (dir_ / "missing.rec").string();
  const std::string nowhere = (dir_ / "no/such/dir/a.rec").string();
  const std::vector<Case> game = {
      {MURGOLAX_EXE, {"--version"}, "", 0, "murgolax " MURGOLAX_VERSION "\n", ""},
      {MURGOLAX_EXE, {"--help"}, "", 0, "Usage: murgolax [OPTION]......", ""},
      {MURGOLAX_EXE,
       {"--host=-5"},
       "",
       2,
       "",
       "murgolax: option '--host': '-5' is no port: give 1 to 65535\n" + try_help("murgolax")},
      {MURGOLAX_EXE,
       {"--window=800"},
       "",
       2,
       "",
       "murgolax: option '--window': '800' is no size: give WIDTHxHEIGHT, each 1 to 16384, e.g. "
       "1280x960\n" +
           try_help("murgolax")},
      {MURGOLAX_EXE,
       {"--watch", missing},
       "",
       2,
       "",
       "murgolax: " + missing + ": No such file or directory\n"},
      {MURGOLAX_EXE,
       {"--watch", "-"},
       "murgolax-recording 1 x\n@0 ab\n",
       2,
       "",
       "murgolax: standard input: line 2, column 4: bad token \"ab\": not a key ..."},
      {MURGOLAX_EXE,
       {"--record", nowhere},
       "",
       2,
       "",
       "murgolax: " + nowhere + ": No such file or directory\n"},
  };
  cases.insert(cases.end(), game.begin(), game.end());
#endif
  for (const Case& c : cases) {
    std::string words = fs::path(c.program).filename().string();
    for (const std::string& arg : c.args) words += " " + arg;
    SCOPED_TRACE(words);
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

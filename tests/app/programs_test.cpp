// The two built programs on command lines that end before any window or
// replay: what goes to standard output and standard error, and the exit
// status. They run without a display, so none of these may need one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
    return test_support::run(
        argv, {.input = input, .unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}});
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
      // Two outputs on one file: refused before the run, nothing written.
      {MURGOLAX_REPLAY_EXE,
       {"--keys", "q", "--png", file("x.png"), "--gif", dir_.string() + "/./x.png"},
       "",
       2,
       "",
       "murgolax-replay: options '--png' and '--gif' write to one file, " + dir_.string() +
           "/./x.png\n" + try_help("murgolax-replay")},
      {MURGOLAX_REPLAY_EXE,
       {"--keys", "shot:" + file("x.png") + " q", "--gif", file("x.png")},
       "",
       2,
       "",
       "murgolax-replay: option '--gif' and the script's shot:" + file("x.png") +
           " write to one file\n" + try_help("murgolax-replay")},
      // The kernel's own files are no outputs, and the message says so.
      {MURGOLAX_REPLAY_EXE,
       {"--keys", "q", "--png", "/proc/version"},
       "",
       1,
       "",
       "murgolax-replay: cannot write PNG /proc/version: is a file of the kernel's /proc, not "
       "one to write output to\n"},
      {MURGOLAX_REPLAY_EXE,
       {"--keys-file", "-"},
       "murgolax-recording 1 x\r@0 q\rend reads=1 ms=0\r",
       2,
       "",
       "murgolax-replay: standard input: line 1, column 23: the header line ends in a carriage "
       "return alone (CR): a recording's lines end in LF, or CR LF\n"},
      // A demo that never reaches the read its GIF should begin at: found
      // only when the run is over, so the GIF fails, no command line.
      {MURGOLAX_REPLAY_EXE,
       {"--demo", "--seed", "3", "--from-read", "99999", "--gif", file("y.gif")},
       "",
       1,
       "match: ...",
       "murgolax-replay: cannot write GIF " + file("y.gif") + ": the run made only ..."},
      // A word typed with a line end or a terminal escape is shown escaped
      // in its error, which stays one line.
      {MURGOLAX_REPLAY_EXE,
       {"--keys", "q", "--gif-scale=3\x1B[2J\n"},
       "",
       2,
       "",
       "murgolax-replay: option '--gif-scale': takes 1 or 2, not \"3\\x1B[2J\\x0A\"\n" +
           try_help("murgolax-replay")},
      {MURGOLAX_REPLAY_EXE,
       {"--keys", "q", "--\x1B]0;owned\x07"},
       "",
       2,
       "",
       "murgolax-replay: unknown option \"--\\x1B]0;owned\\x07\"\n" + try_help("murgolax-replay")},
      {MURGOLAX_REPLAY_EXE,
       {"--keys", "q", "it's"},
       "",
       2,
       "",
       "murgolax-replay: unexpected argument \"it's\"\n" + try_help("murgolax-replay")},
  };
#ifdef MURGOLAX_LOBBY_EXE
  // The lobby's command line reads as the game's: the same rule in the same
  // words, refused before it listens (status 2).
  const std::vector<Case> lobby = {
      {MURGOLAX_LOBBY_EXE, {"--version"}, "", 0, "murgolax-lobby " MURGOLAX_VERSION "\n", ""},
      {MURGOLAX_LOBBY_EXE,
       {"--port=x"},
       "",
       2,
       "",
       "murgolax-lobby: option '--port': 'x' is no port: give 0 to 65535\n" +
           try_help("murgolax-lobby")},
      {MURGOLAX_LOBBY_EXE,
       {"--port=0", "--bind=nowhere"},
       "",
       2,
       "",
       "murgolax-lobby: option '--bind': 'nowhere' is no address: give an IPv4 or IPv6 address, "
       "e.g. 0.0.0.0 or ::\n" +
           try_help("murgolax-lobby")},
      // A link the lobby would give out with a terminal escape in it.
      {MURGOLAX_LOBBY_EXE,
       {"--url=http://a\x1B[2J/", "--bind=nowhere"},
       "",
       2,
       "",
       "murgolax-lobby: option '--url': \"http://a\\x1B[2J/\" is no plain address: give one "
       "without blanks, quotes, '#', '<', '>' or '\\'\n" +
           try_help("murgolax-lobby")},
      {MURGOLAX_LOBBY_EXE,
       {"--turn=turn:x", "--turn-secret-file", file("missing.secret"), "--port=0", "--bind=::1"},
       "",
       1,
       "",
       "murgolax-lobby: cannot read the TURN secret: " + file("missing.secret") +
           ": No such file or directory\n"},
  };
  cases.insert(cases.end(), lobby.begin(), lobby.end());
#endif
#ifdef MURGOLAX_EXE
  const std::string missing = (dir_ / "missing.rec").string();
  const std::string nowhere = (dir_ / "no/such/dir/a.rec").string();
  { std::ofstream(file("empty.rec")); }
  { std::ofstream(file("script.keys")) << "P idle*60 . . 4\n"; }
  { std::ofstream(file("shots.keys")) << "P shot:" << file("shot.png") << " q\n"; }
  const std::string no_recording =
      ", not a recording: a recording starts with \"murgolax-recording\" (murgolax --record "
      "writes one)\n";
  // A path with a line end and a terminal escape in it, and a very long one.
  const std::string odd = dir_.string() + "/no/a\nb\x1B[2J.rec";
  const std::string odd_shown = "\"" + dir_.string() + "/no/a\\x0Ab\\x1B[2J.rec\"";
  const std::string very_long = dir_.string() + "/" + std::string(100'000, 'x');
  const std::vector<Case> game = {
      {MURGOLAX_EXE, {"--version"}, "", 0, "murgolax " MURGOLAX_VERSION "\n", ""},
      {MURGOLAX_EXE,
       {"--window", "1280x\x1B[2J\n"},
       "",
       2,
       "",
       "murgolax: option '--window': \"1280x\\x1B[2J\\x0A\" is no size: give WIDTHxHEIGHT, each 1 "
       "to 16384, e.g. 1280x960\n" +
           try_help("murgolax")},
      {MURGOLAX_EXE, {"--help"}, "", 0, "Usage: murgolax [OPTION]......", ""},
      {MURGOLAX_EXE,
       {"--host=-5"},
       "",
       2,
       "",
       "murgolax: option '--host': '-5' is no port: give 1 to 65535\n" + try_help("murgolax")},
      // IPv6 is refused by name, in one line, before any window or socket.
      {MURGOLAX_EXE,
       {"--join", "::1"},
       "",
       2,
       "",
       "murgolax: option '--join': '::1' is an IPv6 address, and IPv6 is not supported: give an "
       "IPv4 address or a host's name\n" +
           try_help("murgolax")},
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
      // Only a recording is watched: an empty file or a key script is none.
      {MURGOLAX_EXE,
       {"--watch", file("empty.rec")},
       "",
       2,
       "",
       "murgolax: " + file("empty.rec") + ": line 1, column 1: the file is empty" + no_recording},
      {MURGOLAX_EXE,
       {"--watch", file("script.keys")},
       "",
       2,
       "",
       "murgolax: " + file("script.keys") + ": line 1, column 1: the file is a key script" +
           no_recording},
      {MURGOLAX_EXE,
       {"--watch", file("shots.keys")},
       "",
       2,
       "",
       "murgolax: " + file("shots.keys") + ": line 1, column 1: the file is a key script" +
           no_recording},
      // A recording that cannot take its first line is refused with the
      // paths that cannot be written, before any window opens.
      {MURGOLAX_EXE,
       {"--record", "/dev/full"},
       "",
       2,
       "",
       "murgolax: /dev/full: No space left on device\n"},
      // A path is shown escaped and cut short, so the message stays one line.
      {MURGOLAX_EXE,
       {"--record", odd},
       "",
       2,
       "",
       "murgolax: " + odd_shown + ": No such file or directory\n"},
      {MURGOLAX_EXE,
       {"--watch", very_long},
       "",
       2,
       "",
       "murgolax: \"" + very_long.substr(0, 160) + "\" (cut short): File name too long\n"},
      // No display to open the window on: one line, the program's own, even
      // where SDL would have asked Wayland with no XDG_RUNTIME_DIR.
      {MURGOLAX_EXE, {}, "", 1, "", "murgolax: no display to open the window on ..."},
  };
  cases.insert(cases.end(), game.begin(), game.end());
#endif
  for (const Case& c : cases) {
    std::string words = fs::path(c.program).filename().string();
    for (const std::string& arg : c.args) words += " " + arg.substr(0, 80);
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

// What a program prints must arrive: a full disk or a closed standard
// output fails the run with one line and status 1, for --help and
// --version as for the replay tool's own lines.
TEST_F(ProgramsTest, StandardOutputThatCannotBeWrittenFailsTheRun) {
  std::vector<std::vector<std::string>> runs = {
      {MURGOLAX_REPLAY_EXE, "--help"},
      {MURGOLAX_REPLAY_EXE, "--version"},
      {MURGOLAX_REPLAY_EXE, "--keys", "q"},
  };
#ifdef MURGOLAX_EXE
  runs.push_back({MURGOLAX_EXE, "--help"});
  runs.push_back({MURGOLAX_EXE, "--version"});
#endif
#ifdef MURGOLAX_LOBBY_EXE
  runs.push_back({MURGOLAX_LOBBY_EXE, "--help"});
  runs.push_back({MURGOLAX_LOBBY_EXE, "--version"});
#endif
  const struct {
    const char* output;
    const char* reason;
  } outputs[] = {{"/dev/full", "No space left on device"}, {"-", "Bad file descriptor"}};
  for (const auto& argv : runs) {
    for (const auto& output : outputs) {
      const std::string program = fs::path(argv[0]).filename().string();
      SCOPED_TRACE(program + " " + argv[1] + " > " + output.output);
      const Ran r = test_support::run(argv, {.output_file = output.output});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, program + ": cannot write to standard output: " +
                           std::string(output.reason) + "\n");
    }
  }
}

#ifdef MURGOLAX_EXE
// A quit signal while the game waits for the reader of its recording's FIFO
// ends it with status 0, as it does in the window; the replay tool,
// interrupted, ends by the signal, and leaves no file behind either way.
TEST_F(ProgramsTest, AQuitSignalEndsAWaitForAReader) {
  const std::string fifo = file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> argv;
    std::string notice;
    int status;
  } cases[] = {
      {{MURGOLAX_EXE, "--record", fifo}, "murgolax: waiting for a reader on " + fifo, 0},
      {{MURGOLAX_REPLAY_EXE, "--keys", "q", "--png", fifo},
       "murgolax-replay: waiting for a reader on " + fifo,
       128 + SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    std::vector<std::string> arguments(c.argv.begin() + 1, c.argv.end());
    test_support::Process program(c.argv[0], arguments, {}, true);
    // The notice comes just before the open that waits.
    EXPECT_EQ(program.line(), c.notice);
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.wait(), c.status);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "only the FIFO is left";
  }
}
#endif

// A run killed outright (SIGKILL) while it writes its GIF leaves nothing
// behind: the file has no name until it is complete.
TEST_F(ProgramsTest, AKilledRunLeavesNoFileBehind) {
  std::string keys = "P";
  for (int i = 0; i < 400; ++i) keys += " . 4 , 6";
  test_support::Process replay(MURGOLAX_REPLAY_EXE,
                               {"--keys", keys, "--gif", file("run.gif"), "--gif-scale", "2"});
  // Killed once it holds a file open in the folder: its GIF.
  const std::string folder = fs::canonical(dir_).string() + "/";
  const auto writing = [&] {
    std::error_code error;
    for (const auto& fd :
         fs::directory_iterator("/proc/" + std::to_string(replay.pid()) + "/fd", error)) {
      const std::string target = fs::read_symlink(fd.path(), error).string();
      if (target.starts_with(folder)) return true;
    }
    return false;
  };
  bool seen = false;
  for (int i = 0; i < 200000 && !seen; ++i) seen = writing();
  ASSERT_TRUE(seen) << "the run never opened its GIF";
  replay.kill_now();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0)
      << "nothing is left in the folder";
}

}  // namespace

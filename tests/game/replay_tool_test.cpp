// The replay tool end to end: the built murgolax-replay run on key scripts,
// its screenshots read back, and the replay engine it is built on.
#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/program.h"
#include "input/key_script_reader.h"
#include "replay/replay.h"
#include "tests/support/png_read.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using flow::ScreenId;

// Tests replaying at two levels: the built tool as a child process, judged by its exit code,
// output and PNG files, and replay::run() called directly. ReplayToolTest turns an argument list
// into a shell command, runs it in a directory of its own and returns the exit code and both
// output streams. Expected read counts follow one rule: a read that finds the script used up is
// counted too, unless the program ended before reaching it. Pictures are checked by palette index
// at chosen pixels, and real colours only through the palette.
constexpr int kW = 640;
constexpr int kH = 350;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};  // EGA value 7
constexpr Rgb kDarkGrey{0x55, 0x55, 0x55};   // EGA value 56

// Lets GoogleTest print a colour readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A screenshot read back: a 640x350 palette PNG, or why the file is none.
::testing::AssertionResult is_screenshot(const std::optional<test_support::PngImage>& image) {
  if (!image) return ::testing::AssertionFailure() << "no readable PNG";
  if (image->width != kW || image->height != kH) {
    return ::testing::AssertionFailure() << image->width << "x" << image->height << " pixels";
  }
  if (image->color_type != PNG_COLOR_TYPE_PALETTE) {
    return ::testing::AssertionFailure() << "colour type " << image->color_type;
  }
  return ::testing::AssertionSuccess();
}

// The colour number at (x, y) and the colour of palette entry i.
int at(const test_support::PngImage& image, int x, int y) {
  return image.sample(x, y);
}
Rgb colour(const test_support::PngImage& image, std::size_t i) {
  const png_color& c = image.palette.at(i);
  return {c.red, c.green, c.blue};
}

// Includes the newline, because the tests compare the tool's whole standard output with it; one
// extra line there is a failure.
std::string status_line(ScreenId screen, long reads) {
  return std::string("screen=") + flow::screen_name(screen) + " reads=" + std::to_string(reads) +
         "\n";
}

using Result = test_support::Ran;

class ReplayToolTest : public test_support::TempDirTest {
 protected:
  void SetUp() override {
#ifndef MURGOLAX_REPLAY_EXE
    GTEST_SKIP() << "murgolax-replay is not built";
#endif
    TempDirTest::SetUp();
  }

  // The tool with `args`, standard input from `input_file` when one is named.
  static Result run_tool(const std::vector<std::string>& args, const std::string& input_file = "") {
    std::vector<std::string> argv;
#ifdef MURGOLAX_REPLAY_EXE
    argv.push_back(MURGOLAX_REPLAY_EXE);
#endif
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run(argv, {.input_file = input_file});
  }
};

TEST_F(ReplayToolTest, EmptyScriptPhotographsTheTitleMenuAfterItsFirstCycle) {
  const std::string png = file("title.png");
  const Result r = run_tool({"--keys", "", "--png", png});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, status_line(ScreenId::TitleMenu, 1));
  EXPECT_EQ(r.err, "");
  const auto got = test_support::read_png(png);
  ASSERT_TRUE(is_screenshot(got)) << "no 640x350 palette PNG at " << png;
  ASSERT_GE(got->palette.size(), 16U);
  EXPECT_EQ(colour(*got, 0), kLightGrey) << "background 7 shows in palette entry 0";
  EXPECT_EQ(colour(*got, 8), kDarkGrey);
  const struct {
    int x, y, want;
    const char* what;
  } probes[] = {
      {0, 0, 1, "frame"},
      {639, 349, 1, "frame"},
      {9, 200, 1, "frame"},
      {10, 200, 0, "panel"},
      {630, 20, 0, "panel"},
      {525, 290, 8, "right turret"},
      {125, 290, 8, "left turret"},
      {199, 285, 8, "left barrel"},
      {451, 285, 8, "right barrel"},
      {200, 285, 0, "left barrel tip, erased with the beam"},
      {450, 285, 0, "right barrel tip, erased with the beam"},
      {250, 285, 0, "beam erased"},
      {320, 285, 0, "explosion erased"},
      {360, 284, 0, "explosion ring erased"},
  };
  for (const auto& p : probes) {
    EXPECT_EQ(at(*got, p.x, p.y), p.want)
        << "pixel (" << p.x << "," << p.y << ") got " << at(*got, p.x, p.y) << " want " << p.want
        << ": " << p.what;
  }
}

TEST_F(ReplayToolTest, QuitAndLeaveTheClosingScreen) {
  const std::string shot = file("quit.png");
  const std::string png = file("closing.png");
  const Result r = run_tool({"--keys", "q shot:" + shot + " y space", "--png", png});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, status_line(ScreenId::ClosingScreen, 3));

  const auto quit = test_support::read_png(shot);
  ASSERT_TRUE(is_screenshot(quit)) << "no shot of the quit confirmation";
  EXPECT_EQ(colour(*quit, 0), kBlack);
  EXPECT_EQ(at(*quit, 5, 5), 0) << "the quit confirmation clears the screen";
  int white = 0;
  for (int y = 126; y < 140; ++y) {  // text row 10
    for (int x = 152; x < 440; ++x) white += at(*quit, x, y) == 15;
  }
  EXPECT_GT(white, 0) << "the question in white on row 10";

  const auto closing = test_support::read_png(png);
  ASSERT_TRUE(is_screenshot(closing)) << "no PNG of the closing screen";
  EXPECT_EQ(colour(*closing, 0), kBlack);
  const struct {
    int x, y, want;
  } frame[] = {{1, 1, 4},   {639, 1, 4}, {639, 150, 4}, {639, 301, 4}, {320, 301, 4},
               {0, 301, 4}, {0, 150, 4}, {0, 1, 4},     {320, 150, 0}, {320, 320, 0}};
  for (const auto& p : frame) {
    EXPECT_EQ(at(*closing, p.x, p.y), p.want) << "pixel (" << p.x << "," << p.y << ") got "
                                              << at(*closing, p.x, p.y) << " want " << p.want;
  }
  int cyan_in_row_23 = 0;
  int cyan_elsewhere = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (at(*closing, x, y) != 11) continue;
      ((y >= 308 && y < 322 && x < 30 * 8) ? cyan_in_row_23 : cyan_elsewhere) += 1;
    }
  }
  EXPECT_GT(cyan_in_row_23, 0) << "the prompt in light cyan on row 23";
  EXPECT_EQ(cyan_elsewhere, 0);
}

TEST_F(ReplayToolTest, PauseKeyIsTakenAwayByThePause) {
  // Were the "p" that ends the pause read by the menu, the second cycle
  // would enter the battle.
  const Result r = run_tool({"--keys", "pause p idle"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, status_line(ScreenId::TitleMenu, 3));
}

TEST_F(ReplayToolTest, BadOptionsAndScriptsExitWith2AndWriteNothing) {
  const std::string png = file("final.png");
  const std::string shot = file("shot.png");
  const struct {
    std::vector<std::string> args;
    std::string named;  // what the message must mention
  } cases[] = {
      {{"--keys", "shot:" + shot + " q ab", "--png", png}, "\"ab\""},
      {{"--keys", "shot:" + shot + " chr:256", "--png", png}, "chr:256"},
      {{"--keys", "shot:" + shot + " ext:-3", "--png", png}, "ext:-3"},
      {{"--keys", "shot:" + shot + " q pause", "--png", png}, "pause"},
      {{"--keys", "shot:" + shot + " pause idle", "--png", png}, "idle"},
      {{"--keys", "shot: q", "--png", png}, "shot:"},
      {{"--keys", "q", "--png", png, "--bogus"}, "--bogus"},
      {{"--keys", "q", "--keys", "y", "--png", png}, "--keys"},
      {{"--keys", "q", "--png", png, "--png", shot}, "--png"},
      {{"--png", png}, "--keys"},
      {{"--keys", "q", "--png", png, "stray"}, "stray"},
      {{"--png", png, "--keys"}, "--keys"},
      {{"--keys", "q", "--png"}, "--png"},
      {{"--keys", "q", "--png", ""}, "--png"},
      {{}, "--keys"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += " [" + a + "]";
    SCOPED_TRACE("args" + shown);
    const Result r = run_tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.named), std::string::npos) << "stderr: " << r.err;
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(shot));
  }
}

// A script or a recording from a file or standard input, too long for one
// argument; the faults in it named with the file, line and column.
TEST_F(ReplayToolTest, KeysFileTakesScriptsAndRecordingsFromFilesAndStandardInput) {
  // Far past the 128 KiB one argument may hold; the idle reads wait on the
  // instructions screen.
  std::string script = "murgolax-recording 1 murgolax test\n@0 i\n";
  for (int i = 0; i < 10000; ++i) script += "@" + std::to_string(1000000 + i) + " idle\n";
  script += "@2000000 x\n@2000001 q\n@2000002 y\n@2000003 space\nend reads=10005 ms=2000004\n";
  const fs::path keys_file = dir_ / "long match.rec";
  { std::ofstream(keys_file, std::ios::binary) << script; }
  ASSERT_GT(fs::file_size(keys_file), 128U * 1024U);

  const Result r = run_tool({"--keys-file", keys_file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, status_line(ScreenId::ClosingScreen, 10005));

  const std::string png = file("from stdin.png");
  const std::string shot = file("a shot with blanks.png");
  const fs::path piped = dir_ / "script.txt";
  { std::ofstream(piped) << "q\nshot:\"" << shot << "\" y\n"; }
  const Result in = run_tool({"--keys-file", "-", "--png", png}, piped.string());
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, status_line(ScreenId::ClosingScreen, 3));
  EXPECT_TRUE(is_screenshot(test_support::read_png(shot)));
  EXPECT_TRUE(is_screenshot(test_support::read_png(png)));
}

TEST_F(ReplayToolTest, BadFilesExitWith2NamingFileLineAndColumn) {
  const fs::path keys_file = dir_ / "bad.rec";
  const std::string name = keys_file.string();
  const struct {
    std::string content;
    std::string message;  // the first line of stderr
  } cases[] = {
      {"murgolax-recording 1 x\n@0 idle\n@5 ab\n",
       "murgolax-replay: " + name + ": line 3, column 4: bad token \"ab\": not a key"},
      {"murgolax-recording 3 x\n",
       "murgolax-replay: " + name + ": line 1, column 20: bad token \"3\": a recording in"},
      {"murgolax-recording 1 x\n@0 p shot:" + file("victim") + "\n",
       "murgolax-replay: " + name + ": line 2, column 6: bad token \"shot:" + file("victim") +
           "\": a recording takes no screenshots"},
      {std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       "murgolax-replay: " + name + ": line 1, column 1: bad token \"\\x7FELF\\x02"},
      {std::string((16 << 20) + 1, 'q'),
       "murgolax-replay: " + name + ": line 1, column 16777217: the file goes on past 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    { std::ofstream(keys_file, std::ios::binary) << c.content; }
    const Result r = run_tool({"--keys-file", name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << "stderr: " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
  EXPECT_FALSE(fs::exists(file("victim"))) << "a recording wrote a file";
  const Result missing = run_tool({"--keys-file", file("nothing.rec")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("nothing.rec: No such file or directory"), std::string::npos)
      << missing.err;
  const Result both = run_tool({"--keys", "q", "--keys-file", name});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("exclude each other"), std::string::npos) << both.err;
}

// A recording whose writing stopped in the middle of a line (a full disk)
// plays up to its last whole line, with one warning naming the line; a
// byte-order mark before a script is skipped.
TEST_F(ReplayToolTest, CutRecordingsPlayWithAWarningAndAByteOrderMarkIsSkipped) {
  const fs::path keys_file = dir_ / "cut.rec";
  const struct {
    std::string content;
    std::string out;
    std::string err;
  } cases[] = {
      {"murgolax-recording 1 x\n@0 i\n@90 idle*2\n@95 idl", status_line(ScreenId::Instructions, 4),
       "murgolax-replay: warning: " + keys_file.string() +
           ": line 4: the recording is cut off in this line (its writing stopped there); it "
           "plays up to the end of line 3\n"},
      {"\xEF\xBB\xBFq y", status_line(ScreenId::ClosingScreen, 3), ""},
      {"\xEF\xBB\xBFmurgolax-recording 1 x\n@0 q\n@5 y\nend reads=2 ms=9\n",
       status_line(ScreenId::ClosingScreen, 3), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    { std::ofstream(keys_file, std::ios::binary) << c.content; }
    const Result r = run_tool({"--keys-file", keys_file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(ReplayToolTest, HelpShowsUsage) {
  const Result r = run_tool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--keys"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--png"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// The engine itself, as the end-to-end tests use it.
TEST(ReplayRun, ObserversSeeEveryReadAndEveryScreen) {
  std::vector<ScreenId> read_in;
  std::vector<ScreenId> entered;
  flow::Observer observer;
  observer.on_enter = [&](ScreenId s) { entered.push_back(s); };

  const auto outcome = std::make_unique<replay::Outcome>(replay::run(
      "q y space", [&](const display::Display&, ScreenId s) { read_in.push_back(s); }, observer));

  const std::vector<ScreenId> screens = {ScreenId::TitleMenu, ScreenId::QuitConfirmation,
                                         ScreenId::ClosingScreen};
  // Each of the three keys leaves its screen, so there is exactly one read per screen and both
  // lists are the same.
  EXPECT_EQ(read_in, screens);
  EXPECT_EQ(entered, screens);
  // The space ended the program itself, so there is no further read and the count stays at 3.
  EXPECT_TRUE(outcome->program_ended);
  EXPECT_EQ(outcome->screen, ScreenId::ClosingScreen);
  EXPECT_EQ(outcome->key_reads, 3);
  // Pixels are stored row by row, so (x, y) is at y * kW + x; (1, 1) is index 641.
  EXPECT_EQ(outcome->pixels[1 * kW + 1], 4) << "the closing screen's red frame";
  EXPECT_EQ(outcome->palette[0], 0);
}

TEST(ReplayRun, UsedUpScriptStopsAtTheRead) {
  int reads = 0;
  const auto outcome = std::make_unique<replay::Outcome>(
      replay::run("idle x", [&](const display::Display& d, ScreenId) {
        ++reads;
        EXPECT_EQ(d.palette()[0], 7) << "read " << reads << " in the title menu";
      }));
  // Two steps and the read that finds nothing left. The callback runs for that last read as well,
  // so it agrees with key_reads.
  EXPECT_EQ(reads, 3);
  EXPECT_FALSE(outcome->program_ended);
  EXPECT_EQ(outcome->screen, ScreenId::TitleMenu);
  EXPECT_EQ(outcome->key_reads, 3);
  EXPECT_EQ(outcome->palette[0], 7);
  EXPECT_EQ(outcome->pixels[0], 1) << "the title menu's frame at (0,0)";
}

TEST(ReplayRun, BadScriptIsRefusedBeforeTheGameRuns) {
  int reads = 0;
  EXPECT_THROW(replay::run("q y ab", [&](const display::Display&, ScreenId) { ++reads; }),
               input::ScriptError);
  EXPECT_EQ(reads, 0);
}

}  // namespace

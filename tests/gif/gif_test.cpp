// Animated GIFs of replays, read back with giflib: the frames, their
// palettes and delays, and the picture they add up to.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "contract/screen.h"
#include "replay/replay.h"
#include "tests/support/read_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = contract::kScreenWidth;
constexpr int kH = contract::kScreenHeight;

// The title menu for two animation cycles, then a battle: the tanks line up
// (ten moves from 200 and 300) and player 1 fires; the beam hits, and a new
// field is drawn.
const std::string kBattle = "idle idle p . 4 . 4 . 4 . 4 . 4 space idle idle";

struct GifClose {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using Gif = std::unique_ptr<GifFileType, GifClose>;

Gif slurp(const std::string& path) {
  int error = 0;
  Gif gif(DGifOpenFileName(path.c_str(), &error));
  if (!gif) {
    ADD_FAILURE() << path << ": " << GifErrorString(error);
    return gif;
  }
  if (DGifSlurp(gif.get()) != GIF_OK) {
    ADD_FAILURE() << path << ": " << GifErrorString(gif->Error);
    return nullptr;
  }
  return gif;
}

std::uint32_t rgb_of(const GifColorType& c) {
  return (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
}

// The picture that the frames up to `last` (all by default) add up to, one
// RGB value per pixel; every frame is left in place for the next.
std::vector<std::uint32_t> composite(const GifFileType& gif, int last = -1) {
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(gif.SWidth * gif.SHeight), 0);
  const int frames = last < 0 ? gif.ImageCount : last + 1;
  for (int f = 0; f < frames; ++f) {
    const SavedImage& image = gif.SavedImages[f];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif.SColorMap;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        canvas[static_cast<std::size_t>((d.Top + y) * gif.SWidth + d.Left + x)] =
            rgb_of(map->Colors[index]);
      }
    }
  }
  return canvas;
}

// The screen as RGB, each pixel `scale` wide, its rows spread over `height`.
std::vector<std::uint32_t> expected_rgb(const replay::Outcome& outcome, int scale, int height) {
  std::vector<std::uint32_t> rgb;
  for (int y = 0; y < height; ++y) {
    const int row = y * kH / height;
    for (int x = 0; x < kW * scale; ++x) {
      const int colour = outcome.pixels[static_cast<std::size_t>(row * kW + x / scale)];
      rgb.push_back(contract::ega_rgb(outcome.palette[static_cast<std::size_t>(colour)]));
    }
  }
  return rgb;
}

GraphicsControlBlock control_of(GifFileType& gif, int frame) {
  GraphicsControlBlock control{};
  EXPECT_EQ(DGifSavedExtensionToGCB(&gif, frame, &control), GIF_OK) << "frame " << frame;
  return control;
}

bool loops(const GifFileType& gif) {
  const SavedImage& first = gif.SavedImages[0];
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = first.ExtensionBlocks[i];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0") {
      return true;
    }
  }
  return false;
}

// The replay tool's arguments.
using Args = std::vector<std::string>;

// `a` and then `b`.
Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The arguments one after another, for a failure's trace.
std::string words(const Args& args) {
  std::string all;
  for (const std::string& arg : args) all += (all.empty() ? "" : " ") + arg;
  return all;
}

class GifTest : public test_support::TempDirTest {
 protected:
  // Runs the replay tool; returns its exit status, standard error in `err`.
  static int replay(const Args& args, std::string* err = nullptr) {
    const test_support::Ran ran = test_support::run(Args{MURGOLAX_REPLAY_EXE} + args);
    if (err != nullptr) *err = ran.err;
    return ran.status;
  }

  // The GIF of kBattle with `options`, read back; null (and a failure) when
  // the tool or the reading fails.
  Gif battle_gif(const Args& options) {
    const std::string path = file("battle.gif");
    const int status = replay(Args{"--keys", kBattle, "--gif", path} + options);
    if (status != 0) {
      ADD_FAILURE() << "exit status " << status;
      return nullptr;
    }
    return slurp(path);
  }
};

TEST_F(GifTest, FramesAddUpToTheFinalScreen) {
  const Gif gif = battle_gif({});
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->SWidth, kW);
  EXPECT_EQ(gif->SHeight, kH);
  ASSERT_GT(gif->ImageCount, 10);

  // The global colour table is the title menu's palette, exactly.
  ASSERT_NE(gif->SColorMap, nullptr);
  ASSERT_EQ(gif->SColorMap->ColorCount, 16);
  const replay::Outcome title = replay::run("idle");
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(rgb_of(gif->SColorMap->Colors[i]),
              contract::ega_rgb(title.palette[static_cast<std::size_t>(i)]))
        << "entry " << i;
  }

  long total = 0;
  int local_maps = 0;
  for (int f = 0; f < gif->ImageCount; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const GraphicsControlBlock control = control_of(*gif, f);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    // A frame lasts at least one frame period of 1/50 s.
    EXPECT_GE(control.DelayTime, 2);
    total += control.DelayTime;
    const GifImageDesc& d = gif->SavedImages[f].ImageDesc;
    if (d.ColorMap != nullptr) ++local_maps;
    // Only what changed is stored: after the first frame, moves and beams
    // are small rectangles; a new screen is stored whole.
    if (f == 0) {
      EXPECT_EQ(d.Width * d.Height, kW * kH);
    }
  }
  // The battle's brown shows through its own palette.
  EXPECT_GT(local_maps, 0);
  int small = 0;
  for (int f = 1; f < gif->ImageCount; ++f) {
    const GifImageDesc& d = gif->SavedImages[f].ImageDesc;
    if (d.Width * d.Height < kW * kH / 10) ++small;
  }
  EXPECT_GT(small, gif->ImageCount / 2);
  EXPECT_FALSE(loops(*gif));

  const replay::Outcome outcome = replay::run(kBattle);
  EXPECT_EQ(composite(*gif), expected_rgb(outcome, 1, kH));
  // The delays add up to the run's virtual time: the title menu's two
  // animation cycles take seconds, the battle's puts milliseconds.
  EXPECT_GT(total, 300);
  EXPECT_LT(total, 1000);
}

TEST_F(GifTest, BeamShowsOverSeveralFrames) {
  // The clip of the read that fires (read 14) to the next one: the beam
  // grows and vanishes over about 46 puts of 2.5 ms.
  const Gif gif = battle_gif({"--from-read", "14", "--to-read", "15"});
  ASSERT_TRUE(gif);
  EXPECT_GE(gif->ImageCount, 4);
  // The frames between the first and the last show the beam in its column
  // (x = 250 + 18) between the tanks: pixels that the first picture has
  // otherwise. The last picture is the new field after the hit.
  const std::vector<std::uint32_t> before = composite(*gif, 0);
  int most = 0;
  for (int f = 1; f + 1 < gif->ImageCount; ++f) {
    const std::vector<std::uint32_t> picture = composite(*gif, f);
    int beam = 0;
    for (int y = 40; y < 240; ++y) {
      const auto at = static_cast<std::size_t>(y * kW + 268);
      beam += picture[at] != before[at];
    }
    most = std::max(most, beam);
  }
  EXPECT_GT(most, 150);
}

TEST_F(GifTest, ClipEndsOnTheScreenOfItsLastRead) {
  const Gif gif = battle_gif({"--gif-loop", "--from-read", "3", "--to-read", "8"});
  ASSERT_TRUE(gif);
  EXPECT_TRUE(loops(*gif));
  // The screen at read 8: the script up to read 7, stopped at read 8.
  const replay::Outcome at_read_8 = replay::run("idle idle p . 4 . 4");
  ASSERT_EQ(at_read_8.key_reads, 8);
  EXPECT_EQ(composite(*gif), expected_rgb(at_read_8, 1, kH));
}

TEST_F(GifTest, ScaledAndFourByThree) {
  const struct {
    Args options;
    int width;
    int height;
    int scale;
  } cases[] = {
      {{"--gif-scale", "2"}, 1280, 700, 2},
      {{"--gif-scale", "2", "--gif-aspect", "4:3"}, 1280, 960, 2},
      {{"--gif-aspect", "4:3"}, 640, 480, 1},
  };
  const replay::Outcome outcome = replay::run(kBattle);
  for (const auto& c : cases) {
    SCOPED_TRACE(words(c.options));
    const Gif gif = battle_gif(c.options);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, c.width);
    EXPECT_EQ(gif->SHeight, c.height);
    EXPECT_EQ(composite(*gif), expected_rgb(outcome, c.scale, c.height));
  }
}

TEST_F(GifTest, PutTimeChangesNoPicture) {
  // Long scripts through battles and the title menu, with and without the
  // virtual time that puts take.
  std::string script = "p";
  for (int round = 0; round < 12; ++round) {
    script += " . 4 . 4 . 4 . 4 . 4 space , , 6 0 c idle";
  }
  script += " q y n i x q n p q y x n";
  const replay::Outcome plain = replay::run(script);
  long intervals = 0;
  const replay::Outcome timed = replay::run(
      script, {}, {},
      replay::ClockOptions{contract::Nanos{2'500'000}, [&](contract::ScreenView, contract::Nanos,
                                                           contract::Nanos) { ++intervals; }});
  EXPECT_GT(intervals, 100);
  EXPECT_EQ(timed.key_reads, plain.key_reads);
  EXPECT_EQ(timed.screen, plain.screen);
  EXPECT_EQ(timed.pixels, plain.pixels);
  EXPECT_EQ(timed.palette, plain.palette);
}

std::vector<int> delays_of(GifFileType& gif) {
  std::vector<int> delays;
  for (int f = 0; f < gif.ImageCount; ++f) delays.push_back(control_of(gif, f).DelayTime);
  return delays;
}

// A recording as the window makes one: the title menu's reads a cycle apart,
// then a battle read 60 times a second, a move every half second, and two
// seconds of nothing at the end. The replay's idle reads take no time of
// their own; the recorded times make the GIF as long as the match.
TEST_F(GifTest, RecordingPlaysAtItsRecordedTempo) {
  std::string recording = "murgolax-recording 1 murgolax test\n@0 idle @1205 idle @2410 p\n";
  std::int64_t t = 2427;
  long reads = 3;
  const char* const moves[] = {".", "4", ",", "6"};
  for (int i = 0; i < 40; ++i) {
    recording += "@" + std::to_string(t) + " idle*29 ";
    t += 29 * 17;
    recording += "@" + std::to_string(t) + " " + moves[i % 4] + "\n";
    t += 17;
    reads += 30;
  }
  recording += "@" + std::to_string(t) + " idle*120\n";
  t += 120 * 17;
  reads += 120;
  recording += "end reads=" + std::to_string(reads) + " ms=" + std::to_string(t) + "\n";
  { std::ofstream(file("match.rec")) << recording; }

  ASSERT_EQ(replay({"--keys-file", file("match.rec"), "--gif", file("match.gif")}), 0);
  const Gif gif = slurp(file("match.gif"));
  ASSERT_TRUE(gif);
  const std::vector<int> delays = delays_of(*gif);
  long total = 0;
  for (int delay : delays) total += delay;
  // Within one frame period (2 hundredths) of the recording's span.
  EXPECT_NEAR(static_cast<double>(total), static_cast<double>(t) / 10.0, 2.0)
      << "the recording spans " << t << " ms";
}

// A pause longer than one GIF delay holds (65535 hundredths, 655.35 s) is
// the same picture over as many frames as it takes, so the GIF lasts as
// long as the recording; the printed length is plain decimals, however long.
TEST_F(GifTest, ALongPauseLastsAsLongInTheGif) {
  {
    std::ofstream(file("pause.rec")) << "murgolax-recording 1 t\n@0 idle @801020 p\n"
                                        "end reads=2 ms=801020\n";
  }
  const test_support::Ran ran = test_support::run(
      {MURGOLAX_REPLAY_EXE, "--keys-file", file("pause.rec"), "--gif", file("pause.gif")});
  ASSERT_EQ(ran.status, 0) << ran.err;
  const Gif gif = slurp(file("pause.gif"));
  ASSERT_TRUE(gif);
  long total = 0;
  for (int delay : delays_of(*gif)) total += delay;
  EXPECT_GE(total, 80102) << "the GIF is as long as the recording";
  EXPECT_NE(
      ran.out.find(" seconds=" + std::to_string(total / 100) + "." +
                   std::string(total % 100 < 10 ? "0" : "") + std::to_string(total % 100) + "\n"),
      std::string::npos)
      << ran.out;

  const test_support::Ran later =
      test_support::run({MURGOLAX_REPLAY_EXE, "--keys", "@2000000000 p", "--gif", file("l.gif")});
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_NE(later.out.find(" seconds=2000001."), std::string::npos) << later.out;
}

// The frame delays of a clip of a recorded battle, exactly. Read 33 (the
// last idle read before the first move) is at 3000 + 505 * 29 / 30 =
// 3488.2 ms, the moves at 3505 and 4012 ms. On the GIF's time line, rounded
// to the nearest hundredth: 349, then the first move 20 ms after the clip's
// first frame, at 3508.2 ms (351), shown until the second move at 4012 ms
// (401); the second move's first put, which takes the tank away, shows one
// frame period (403) before the tank drawn at its new place, which the clip
// holds its last second.
TEST_F(GifTest, DelaysOfARecordedClipArePinned) {
  {
    std::ofstream(file("clip.rec")) << "murgolax-recording 1 t\n@0 idle*2 @2500 p\n"
                                       "@3000 idle*30 @3505 .\n@3505 idle*30 @4012 .\n"
                                       "@4012 idle*30 @5000 idle\nend reads=96 ms=6000\n";
  }
  ASSERT_EQ(replay({"--keys-file", file("clip.rec"), "--from-read", "33", "--to-read", "96",
                    "--gif", file("clip.gif")}),
            0);
  const Gif gif = slurp(file("clip.gif"));
  ASSERT_TRUE(gif);
  EXPECT_EQ(delays_of(*gif), (std::vector<int>{2, 50, 2, 100}));
}

TEST_F(GifTest, BadOptionsAreRefusedWithOneLine) {
  const Args gif = {"--gif", file("x.gif")};
  const struct {
    Args args;
    std::string message;
  } cases[] = {
      {{"--gif-loop"}, "option '--gif-loop' needs '--gif'"},
      {{"--gif-scale", "2"}, "option '--gif-scale' needs '--gif'"},
      {{"--from-read", "3"}, "option '--from-read' needs '--gif'"},
      {{"--gif", ""}, "option '--gif': the value is empty"},
      {gif + Args{"--gif-scale", "3"}, "option '--gif-scale': takes 1 or 2, not '3'"},
      {gif + Args{"--gif-scale", ""}, "option '--gif-scale': takes 1 or 2, not ''"},
      {gif + Args{"--gif-aspect", "16:9"},
       "option '--gif-aspect': takes native or 4:3, not '16:9'"},
      {gif + Args{"--from-read", "0"}, "option '--from-read': takes a read number from 1, not '0'"},
      {gif + Args{"--to-read", "-4"}, "option '--to-read': takes a read number from 1, not '-4'"},
      {gif + Args{"--to-read", "99999999999"},
       "option '--to-read': takes a read number from 1, not "
       "'99999999999'"},
      {gif + Args{"--from-read", "5", "--to-read", "4"},
       "option '--to-read' must not come before '--from-read'"},
      {gif + Args{"--gif-loop", "--gif-loop"}, "option '--gif-loop' given twice"},
      // Past the script's end: refused before the run.
      {gif + Args{"--from-read", "9"},
       "option '--from-read': the script has 0 key reads, so its run makes no read 9"},
      {gif + Args{"--to-read", "2"},
       "option '--to-read': the script has 0 key reads, so its run makes no read 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(words(c.args));
    std::string err;
    EXPECT_EQ(replay(Args{"--keys", ""} + c.args, &err), 2);
    EXPECT_EQ(err, "murgolax-replay: " + c.message +
                       "\nTry 'murgolax-replay --help' for more information.\n");
    EXPECT_FALSE(fs::exists(file("x.gif")));
    for (const auto& entry : fs::directory_iterator(dir_)) {
      ADD_FAILURE() << "left behind: " << entry.path();
    }
  }
  // The program ends before its script does: only the run shows that the
  // read is never made, and then the GIF asked for cannot be made: a GIF
  // that cannot be written (status 1), no command line refused after the
  // fact.
  std::string err;
  EXPECT_EQ(replay(Args{"--keys", "q y space idle idle", "--from-read", "5"} + gif, &err), 1);
  EXPECT_EQ(err, "murgolax-replay: cannot write GIF " + file("x.gif") +
                     ": the run made only 3 key reads, none of them read 5 (--from-read)\n");
  EXPECT_FALSE(fs::exists(file("x.gif")));
}

// A GIF may be as large as --gif-max-size and not a byte larger; past it the
// run stops with one line and leaves no file.
TEST_F(GifTest, AGifPastItsSizeLimitIsRefused) {
  const std::string path = file("battle.gif");
  const Args battle = {"--keys", kBattle, "--gif", path};
  ASSERT_EQ(replay(battle), 0);
  const std::string whole = test_support::read_file(path);
  fs::remove(path);
  EXPECT_EQ(replay(battle + Args{"--gif-max-size", std::to_string(whole.size())}), 0);
  EXPECT_EQ(test_support::read_file(path), whole) << "the same GIF, at its limit";
  fs::remove(path);

  const std::string smaller = std::to_string(whole.size() - 1);
  std::string err;
  EXPECT_EQ(replay(battle + Args{"--gif-max-size", smaller}, &err), 1);
  EXPECT_EQ(err, "murgolax-replay: cannot write GIF " + path + ": the GIF would be larger than " +
                     smaller + " bytes (--gif-max-size raises the limit)\n");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
}

TEST_F(GifTest, UnwritableTargetsFailWithOneLine) {
  fs::create_directory(dir_ / "taken");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {file("missing/run.gif"),
       "cannot write GIF " + file("missing/run.gif") + ": " + std::strerror(ENOENT)},
      {file("taken"), "cannot write GIF " + file("taken") + ": " + std::strerror(EISDIR)},
      {"/dev/full", "cannot write GIF /dev/full: Write failed (disk full?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.path == "/dev/full" && access("/dev/full", W_OK) != 0) continue;
    std::string err;
    EXPECT_EQ(replay({"--keys", "idle idle", "--gif", c.path}, &err), 1);
    EXPECT_EQ(err, "murgolax-replay: " + c.message + "\n");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "only the directory is left";
}

}  // namespace

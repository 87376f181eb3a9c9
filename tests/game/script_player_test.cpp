// The script player: each key read takes its step from the script, shots
// are taken at their reads, and the times of a recording move the virtual
// clock.
#include "replay/script_player.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"

namespace replay {
namespace {

namespace fs = std::filesystem;
using contract::Moment;

// One script played into a bare display, as the replay tool does.
class ScriptPlayerTest : public test_support::TempDirTest {
 protected:
  void play(std::string_view text) {
    display_.reset();
    platform_.reset();
    used_up_reads_ = 0;
    player_.emplace(std::string(text));
    platform_.emplace([this](Moment moment, backends::headless::HeadlessPlatform& p) {
      if (!player_->feed(moment, p)) ++used_up_reads_;
    });
    display_.emplace(*platform_);
    display_->switch_to_graphics();
  }

  std::optional<ScriptPlayer> player_;
  std::optional<backends::headless::HeadlessPlatform> platform_;
  std::optional<display::Display> display_;
  int used_up_reads_ = 0;  // reads at which feed() reported the script used up
};

TEST_F(ScriptPlayerTest, EachReadTakesOneKeyOrIdle) {
  const struct {
    std::string text;
    std::vector<std::string> reads;  // what successive reads return
  } cases[] = {
      {"a B space", {"a", "B", " "}},
      {"chr:0 chr:200 ext:81", {std::string(1, '\0'), "\xC8", std::string("\0Q", 2)}},
      {"idle x idle idle y", {"", "x", "", "", "y"}},
      {"q q q", {"q", "q", "q"}},
      {"idle*3 x idle*1 @5 y", {"", "", "", "x", "", "y"}},
      {"murgolax-recording 1 t\n@0 idle*2 @9 Q\nend reads=3 ms=10\n", {"", "", "Q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    play(c.text);
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      // Step checks and delays between reads take nothing from the script.
      display_->step_check();
      display_->delay_loop(3);
      EXPECT_EQ(display_->read_key(), c.reads[i]) << "read " << i + 1;
      EXPECT_EQ(display_->keyboard().waiting(), 0U) << "read " << i + 1 << " left a key queued";
    }
    EXPECT_EQ(used_up_reads_, 0);
    EXPECT_TRUE(player_->used_up());
    EXPECT_EQ(display_->read_key(), "");
    EXPECT_EQ(used_up_reads_, 1) << "the read after the last token finds the script used up";
    EXPECT_EQ(player_->key_reads(), static_cast<long>(c.reads.size()) + 1);
  }
}

TEST_F(ScriptPlayerTest, EmptyScriptIsUsedUpAtTheFirstRead) {
  play("");
  EXPECT_TRUE(player_->used_up());
  display_->delay_loop(10);
  EXPECT_EQ(used_up_reads_, 0) << "only a key read uses the script";
  EXPECT_EQ(display_->read_key(), "");
  EXPECT_EQ(used_up_reads_, 1);
  EXPECT_EQ(player_->key_reads(), 1);
}

TEST_F(ScriptPlayerTest, PauseThenKeyPausesTheReadAndResumesWithNothingRead) {
  play("pause A b");
  EXPECT_EQ(display_->read_key(), "") << "the key that ends the pause is taken away";
  EXPECT_EQ(platform_->polls(Moment::Paused), 1) << "the read waited once in the pause";
  EXPECT_FALSE(display_->keyboard().paused());
  EXPECT_EQ(display_->keyboard().waiting(), 0U);
  EXPECT_EQ(display_->read_key(), "b");
  EXPECT_EQ(platform_->polls(Moment::Paused), 1);
  EXPECT_EQ(used_up_reads_, 0);
  EXPECT_EQ(player_->key_reads(), 2);
}

TEST_F(ScriptPlayerTest, ShotIsTakenAtItsReadAndTheReadGoesOn) {
  play("shot:" + file("first.png") + " k shot:" + file("second.png"));
  display_->plot(3, 4, 9);
  EXPECT_EQ(display_->read_key(), "k") << "shot and key in the same read";
  EXPECT_TRUE(fs::exists(file("first.png")));
  EXPECT_FALSE(fs::exists(file("second.png"))) << "the next shot waits for the next read";
  display_->plot(3, 4, 12);
  EXPECT_EQ(display_->read_key(), "");
  EXPECT_EQ(used_up_reads_, 1) << "nothing but a shot was left";
  EXPECT_TRUE(fs::exists(file("second.png")));
}

// The shot holds the screen as it was at its read, not as it is later.
TEST_F(ScriptPlayerTest, ShotHoldsTheScreenOfItsRead) {
  play("shot:" + file("a.png") + " idle");
  display_->set_colours(std::nullopt, 20);
  display_->plot(3, 4, 9);
  display_->read_key();
  display_->plot(3, 4, 12);

  const auto shot = test_support::read_png(file("a.png"));
  ASSERT_TRUE(shot) << "no readable PNG at " << file("a.png");
  ASSERT_EQ(shot->width, std::uint32_t{display::kWidth});
  ASSERT_EQ(shot->height, std::uint32_t{display::kHeight});
  ASSERT_EQ(shot->color_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(shot->palette.size(), 16U);
  const int got = shot->sample(3, 4);
  EXPECT_EQ(got, 9) << "pixel (3,4) got " << got << " want 9";
  // Background 20 (brown): 0xAA red, 0x55 green.
  EXPECT_EQ(shot->palette[0].red, 0xAA);
  EXPECT_EQ(shot->palette[0].green, 0x55);
  EXPECT_EQ(shot->palette[0].blue, 0x00);
}

TEST_F(ScriptPlayerTest, ShotThatCannotBeWrittenThrows) {
  play("shot:" + file("missing/x.png") + " k");
  EXPECT_THROW(display_->read_key(), std::runtime_error);
}

// The times of a recording move the virtual clock to each read's time (an
// idle run's reads spread up to the time after it, the read that finds the
// recording used up to its trailer's), never back; a script without times
// leaves the clock alone.
TEST_F(ScriptPlayerTest, RecordedTimesMoveTheVirtualClock) {
  const struct {
    std::string text;
    std::vector<long long> ms;  // the clock at each read, the used-up one last
  } cases[] = {
      {"murgolax-recording 1 t\n@0 idle*4 @100 a\n@250 b\n@250 idle*2\nend reads=8 ms=450\n",
       {0, 25, 50, 75, 100, 250, 250, 350, 450}},
      {"murgolax-recording 1 t\n@10 idle*2\n", {10, 10, 10}},
      {"@5 x idle idle*3 @40 y", {5, 5, 5, 5, 5, 40, 40}},
      {"idle*3 x", {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    play(c.text);
    std::vector<long long> got;
    for (std::size_t i = 0; i < c.ms.size(); ++i) {
      display_->read_key();
      got.push_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(platform_->now()).count());
    }
    EXPECT_EQ(got, c.ms);
    EXPECT_EQ(used_up_reads_, 1);
  }
  // A clock already past a read's time stays where it is.
  play("@20 a @30 b");
  display_->delay_loop(5'000);  // 50 ms
  display_->read_key();
  EXPECT_EQ(platform_->now(), std::chrono::milliseconds(50));
  display_->read_key();
  EXPECT_EQ(platform_->now(), std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace replay

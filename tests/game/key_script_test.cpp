#include "replay/key_script.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "tests/support/png_read.h"

namespace replay {
namespace {

namespace fs = std::filesystem;
using Kind = Step::Kind;
using platform::Moment;

Step key(std::string k) {
  return {Kind::Key, "", std::move(k)};
}
Step pause_ended_by(std::string k) {
  return {Kind::Pause, "", std::move(k)};
}
Step shot(std::string path) {
  return {Kind::Shot, std::move(path), ""};
}
Step idle() {
  return {Kind::Idle, "", ""};
}

std::string describe(const Step& s) {
  static const char* const kNames[] = {"shot", "idle", "key", "pause"};
  std::string out = kNames[static_cast<int>(s.kind)];
  out += " path=\"" + s.path + "\" key=[";
  for (char c : s.key) out += std::to_string(static_cast<unsigned char>(c)) + " ";
  return out + "]";
}

std::string describe(const Script& script) {
  std::string out;
  for (const Step& s : script) out += describe(s) + "; ";
  return out;
}

TEST(ParseScript, TokensBecomeSteps) {
  const struct {
    std::string text;
    Script want;
  } cases[] = {
      {"a", {key("a")}},
      {"Q", {key("Q")}},
      {"q", {key("q")}},
      {"!", {key("!")}},
      {"~", {key("~")}},
      {",", {key(",")}},
      {"0", {key("0")}},
      {"space", {key(" ")}},
      {"chr:0", {key(std::string(1, '\0'))}},
      {"chr:3", {key("\x03")}},
      {"chr:007", {key("\x07")}},
      {"chr:32", {key(" ")}},
      {"chr:255", {key("\xFF")}},
      {"ext:81", {key(std::string("\0Q", 2))}},
      {"ext:0", {key(std::string(2, '\0'))}},
      {"ext:255", {key(std::string("\0\xFF", 2))}},
      {"idle", {idle()}},
      {"shot:out/title.png", {shot("out/title.png")}},
      {"shot:shot:x", {shot("shot:x")}},
      {"pause A", {pause_ended_by("A")}},
      {"pause space", {pause_ended_by(" ")}},
      {"pause ext:72", {pause_ended_by(std::string("\0H", 2))}},
      {"pause chr:3", {pause_ended_by("\x03")}},
      {"", {}},
      {" \t\n ", {}},
      {"  q\ty\n space \r\n", {key("q"), key("y"), key(" ")}},
      {"idle shot:a.png pause p idle x",
       {idle(), shot("a.png"), pause_ended_by("p"), idle(), key("x")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    Script got = parse_script(c.text);
    EXPECT_EQ(got, c.want) << "got " << describe(got) << "\nwant " << describe(c.want);
  }
}

TEST(ParseScript, BadScriptsAreRefusedNamingTheToken) {
  const struct {
    std::string text;
    std::string named;  // the token the message must quote
  } cases[] = {
      {"ab", "\"ab\""},
      {"a bc d", "\"bc\""},
      {"Space", "\"Space\""},
      {"SPACE", "\"SPACE\""},
      {"idle2", "\"idle2\""},
      {"Idle", "\"Idle\""},
      {"shot:", "\"shot:\""},
      {"shot", "\"shot\""},
      {"chr:", "\"chr:\""},
      {"chr:256", "\"chr:256\""},
      {"chr:99999999999999999999", "\"chr:99999999999999999999\""},
      {"chr:-1", "\"chr:-1\""},
      {"chr:+1", "\"chr:+1\""},
      {"chr:1a", "\"chr:1a\""},
      {"chr:0x10", "\"chr:0x10\""},
      {"ext:256", "\"ext:256\""},
      {"ext:", "\"ext:\""},
      {"chr", "\"chr\""},
      {"pause", "\"pause\""},
      {"a b pause", "\"pause\""},
      {"pause idle", "\"idle\""},
      {"pause pause x", "\"pause\""},
      {"pause shot:x.png y", "\"shot:x.png\""},
      {"pause ab", "\"ab\""},
      {"pause chr:300", "\"chr:300\""},
      {"\x01", "\"\\x01\""},
      {"\x7F", "\"\\x7F\""},
      {"\xC3\xA9", "\"\\xC3\\xA9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    try {
      Script got = parse_script(c.text);
      ADD_FAILURE() << "accepted as " << describe(got);
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << "message: " << e.what();
    }
  }
}

Step timed(Step s, std::int64_t ms) {
  s.at_ms = ms;
  return s;
}
Step idles(std::int64_t n) {
  Step s = idle();
  s.reads = n;
  return s;
}

TEST(ParseScript, RunsTimesQuotedPathsAndRecordingsBecomeSteps) {
  const struct {
    std::string text;
    Script want;
    bool recording;
    std::optional<Ending> ending;
  } cases[] = {
      {"idle*3", {idles(3)}, false, {}},
      {"idle*1 idle*9999999", {idles(1), idles(9'999'999)}, false, {}},
      {"@0 idle @15 a", {timed(idle(), 0), timed(key("a"), 15)}, false, {}},
      {"@", {key("@")}, false, {}},
      {"@7 shot:x pause A", {shot("x"), timed(pause_ended_by("A"), 7)}, false, {}},
      {"@1000000000000 q", {timed(key("q"), 1'000'000'000'000)}, false, {}},
      {"shot:\"my dir/a b.png\" q", {shot("my dir/a b.png"), key("q")}, false, {}},
      {"shot:\"q\\\"\\\\\"", {shot("q\"\\")}, false, {}},
      {"shot:a\"b", {shot("a\"b")}, false, {}},
      {"shot:caf\xC3\xA9.png", {shot("caf\xC3\xA9.png")}, false, {}},
      {"murgolax-recording 1\n", {}, true, {}},
      {"murgolax-recording 1 murgolax 1.0.0\n@0 idle*2 @7 P\nend reads=3 ms=9\n",
       {timed(idles(2), 0), timed(key("P"), 7)},
       true,
       Ending{3, 9}},
      {"murgolax-recording 1 x\r\n@3 idle\r\n", {timed(idle(), 3)}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    ScriptReader reader(c.text);
    Script got;
    Step step;
    while (reader.next(step)) got.push_back(step);
    EXPECT_EQ(got, c.want) << "got " << describe(got) << "\nwant " << describe(c.want);
    EXPECT_EQ(reader.is_recording(), c.recording);
    ASSERT_EQ(reader.ending().has_value(), c.ending.has_value());
    if (c.ending) {
      EXPECT_EQ(reader.ending()->reads, c.ending->reads);
      EXPECT_EQ(reader.ending()->ms, c.ending->ms);
    }
  }
}

// Bad scripts and recordings: one line, starting with where the fault is.
TEST(ParseScript, FaultsAreNamedByLineAndColumn) {
  const std::string head = "murgolax-recording 1 x\n";
  const struct {
    std::string text;
    std::string start;  // the message begins with this
  } cases[] = {
      {"a\n  bc", "line 2, column 3: bad token \"bc\": not a key"},
      {"a\n\n\tb\x7F", "line 3, column 2: bad token \"b\\x7F\""},
      {std::string("\0\xFF q", 4), "line 1, column 1: bad token \"\\x00\\xFF\""},
      {"idle*0", "line 1, column 1: bad token \"idle*0\": the number must be 1 to 10000000"},
      {"idle*", "line 1, column 1: bad token \"idle*\": a number 1 to 10000000 must follow"},
      {"q idle*2x", "line 1, column 3: bad token \"idle*2x\": the number must be decimal"},
      {"idle*10000001", "line 1, column 1: bad token \"idle*10000001\": the number must be"},
      {"idle*6000000 idle*6000000",
       "line 1, column 14: bad token \"idle*6000000\": the script would make more than "
       "10000000 key reads"},
      {"@x", "line 1, column 1: bad token \"@x\": the number must be decimal"},
      {"@-1 q", "line 1, column 1: bad token \"@-1\""},
      {"a @5", "line 1, column 3: bad token \"@5\": a time must be followed by the read"},
      {"@5 @6 a", "line 1, column 4: bad token \"@6\": two times in a row"},
      {"@9 a @5 b", "line 1, column 6: bad token \"@5\": times never go back"},
      {"@1000000000001 a", "line 1, column 1: bad token \"@1000000000001\": the number must be"},
      {"q shot:\"a b",
       "line 1, column 3: bad token \"shot:\"a b\": the quoted path has no "
       "closing quote"},
      {"shot:\"a\nb\"", "line 1, column 1: bad token \"shot:\"a\": the quoted path has no"},
      {"shot:\"a\"b", "line 1, column 1: bad token \"shot:\"a\"\": a blank must follow"},
      {"shot:\"a\\qb\"", "line 1, column 1: bad token \"shot:\"a\\qb\"\": inside quotes only"},
      {"shot:\"\"", "line 1, column 1: bad token \"shot:\"\"\": a file name must follow"},
      {"shot:a\x01", "line 1, column 1: bad token \"shot:a\\x01\": a file name holds no control"},
      {std::string(100, 'x'),
       "line 1, column 1: bad token \"" + std::string(40, 'x') + "\" (cut short): not a key"},
      {"end reads=0 ms=0", "line 1, column 1: bad token \"end\": not a key"},
      {" murgolax-recording 1\n",
       "line 1, column 2: bad token \"murgolax-recording\": a recording header goes only"},
      // Recordings: the header, a cut, the trailer.
      {"murgolax-recording\n",
       "line 1, column 19: the recording header needs its token "
       "language version, 1,"},
      {"murgolax-recording\n1\n", "line 1, column 19: the recording header needs"},
      {"murgolax-recording 2 x\n",
       "line 1, column 20: bad token \"2\": a recording in token language 2 is not one this "
       "program reads (it reads 1)"},
      {"murgolax-recording 01\n", "line 1, column 20: bad token \"01\": a recording in token"},
      {"murgolax-recording 1 \x01\n", "line 1, column 22: the recording header holds a byte"},
      {head + "idle\nmurgolax-recording 1\n",
       "line 3, column 1: bad token \"murgolax-recording\": a recording header goes only"},
      {head + "@4 idle*3",
       "line 2, column 4: bad token \"idle*3\": the recording stops in the "
       "middle of this token's line: it was cut off"},
      {head + "@4 ext:", "line 2, column 4: bad token \"ext:\": the recording stops in the middle"},
      {head + "@4 idle*3 ", "line 2, column 11: the recording stops in the middle of a line"},
      {"murgolax-recording 1", "line 1, column 20: bad token \"1\": the recording stops"},
      {head + "idle\nend reads=2 ms=5\n",
       "line 3, column 1: bad token \"end\": the trailer counts 2 reads, but the recording has 1"},
      {head + "@9 idle\nend reads=1 ms=5\n",
       "line 3, column 13: bad token \"ms=5\": the recording ends before its last read"},
      {head + "idle\nend reads=1\n",
       "line 3, column 1: bad token \"end\": the trailer goes "
       "\"end reads=N ms=T\""},
      {head + "idle\nend ms=1 reads=1\n", "line 3, column 1: bad token \"end\": the trailer goes"},
      {head + "end reads=0 ms=x\n", "line 2, column 13: bad token \"ms=x\": the number must be"},
      {head + "end reads=0 ms=0\nidle\n",
       "line 3, column 1: bad token \"idle\": nothing may follow the trailer"},
      {head + "@5 end reads=0 ms=9\n",
       "line 2, column 1: bad token \"@5\": a time must be followed by the read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    try {
      Script got = parse_script(c.text);
      ADD_FAILURE() << "accepted as " << describe(got);
    } catch (const ScriptError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, c.start.size()), c.start) << "message: " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << "more than one line: " << message;
    }
  }
}

// What the recorder writes for every key string a read can return reads
// back as that key string.
TEST(TokenFor, EveryKeyStringReadsBackAsItself) {
  std::vector<platform::KeyString> keys = {""};
  for (int code = 0; code < 256; ++code) {
    keys.emplace_back(1, static_cast<char>(code));
    keys.push_back(std::string(1, '\0') + static_cast<char>(code));
  }
  for (const platform::KeyString& k : keys) {
    const std::string token = token_for(k);
    SCOPED_TRACE("token " + token);
    const Script got = parse_script(token);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0], k.empty() ? idle() : key(k));
  }
  // Key strings no token stands for stand in as ext:0, which no screen tells apart.
  EXPECT_EQ(token_for("ab"), "ext:0");
  EXPECT_EQ(token_for(std::string("\0ab", 3)), "ext:0");
}

// One script played into a bare display, as the replay tool does.
class ScriptPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::path(::testing::TempDir()) / "key_script_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void play(std::string_view text) {
    display_.reset();
    platform_.reset();
    used_up_reads_ = 0;
    player_.emplace(std::string(text));
    platform_.emplace([this](Moment moment, platform::HeadlessPlatform& p) {
      if (!player_->feed(moment, p)) ++used_up_reads_;
    });
    display_.emplace(*platform_);
    display_->switch_to_graphics();
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::optional<ScriptPlayer> player_;
  std::optional<platform::HeadlessPlatform> platform_;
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
  play("shot:" + path("first.png") + " k shot:" + path("second.png"));
  display_->plot(3, 4, 9);
  EXPECT_EQ(display_->read_key(), "k") << "shot and key in the same read";
  EXPECT_TRUE(fs::exists(path("first.png")));
  EXPECT_FALSE(fs::exists(path("second.png"))) << "the next shot waits for the next read";
  display_->plot(3, 4, 12);
  EXPECT_EQ(display_->read_key(), "");
  EXPECT_EQ(used_up_reads_, 1) << "nothing but a shot was left";
  EXPECT_TRUE(fs::exists(path("second.png")));
}

// The shot holds the screen as it was at its read, not as it is later.
TEST_F(ScriptPlayerTest, ShotHoldsTheScreenOfItsRead) {
  play("shot:" + path("a.png") + " idle");
  display_->set_colours(std::nullopt, 20);
  display_->plot(3, 4, 9);
  display_->read_key();
  display_->plot(3, 4, 12);

  const auto shot = testsupport::read_png(path("a.png"));
  ASSERT_TRUE(shot) << "no readable PNG at " << path("a.png");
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
  play("shot:" + path("missing/x.png") + " k");
  EXPECT_THROW(display_->read_key(), std::runtime_error);
}

}  // namespace
}  // namespace replay

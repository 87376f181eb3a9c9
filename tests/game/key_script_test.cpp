#include "input/key_script_reader.h"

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
using Kind = input::Step::Kind;
using contract::Moment;

input::Step key(std::string k) {
  return {Kind::Key, "", std::move(k)};
}
input::Step pause_ended_by(std::string k) {
  return {Kind::Pause, "", std::move(k)};
}
input::Step shot(std::string path) {
  return {Kind::Shot, std::move(path), ""};
}
input::Step idle() {
  return {Kind::Idle, "", ""};
}

std::string describe(const input::Step& s) {
  static const char* const kNames[] = {"shot", "idle", "key", "pause"};
  std::string out = kNames[static_cast<int>(s.kind)];
  out += " path=\"" + s.path + "\" key=[";
  for (char c : s.key) out += std::to_string(static_cast<unsigned char>(c)) + " ";
  return out + "]";
}

std::string describe(const input::Script& script) {
  std::string out;
  for (const input::Step& s : script) out += describe(s) + "; ";
  return out;
}

// The message a script is refused with; none, and a failure, when it is
// taken.
std::optional<std::string> refusal(const std::string& text) {
  try {
    const input::Script got = input::parse_script(text);
    ADD_FAILURE() << "accepted as " << describe(got);
    return std::nullopt;
  } catch (const input::ScriptError& e) {
    return e.what();
  }
}

TEST(ParseScript, TokensBecomeSteps) {
  const struct {
    std::string text;
    input::Script want;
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
    input::Script got = input::parse_script(c.text);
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
    if (const auto message = refusal(c.text)) {
      EXPECT_NE(message->find(c.named), std::string::npos) << "message: " << *message;
    }
  }
}

input::Step timed(input::Step s, std::int64_t ms) {
  s.at_ms = ms;
  return s;
}
input::Step idles(std::int64_t n) {
  input::Step s = idle();
  s.reads = n;
  return s;
}

// Reads every step `reader` gives and compares them with `want`.
void expect_steps(input::ScriptReader& reader, const input::Script& want) {
  input::Script got;
  input::Step step;
  while (reader.next(step)) got.push_back(step);
  EXPECT_EQ(got, want) << "got " << describe(got) << "\nwant " << describe(want);
}

TEST(ParseScript, RunsTimesQuotedPathsAndRecordingsBecomeSteps) {
  const struct {
    std::string text;
    input::Script want;
    bool recording;
    std::optional<input::Trailer> trailer;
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
       input::Trailer{3, 9}},
      {"murgolax-recording 1 x\r\n@3 idle\r\n", {timed(idle(), 3)}, true, {}},
      // A byte-order mark is skipped; a key script written by hand keeps its shots.
      {"\xEF\xBB\xBFq", {key("q")}, false, {}},
      {"\xEF\xBB\xBF", {}, false, {}},
      {"\xEF\xBB\xBFmurgolax-recording 1 x\n@0 a\n", {timed(key("a"), 0)}, true, {}},
      {"@0 a shot:keep.png", {timed(key("a"), 0), shot("keep.png")}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    input::ScriptReader reader(c.text);
    expect_steps(reader, c.want);
    EXPECT_EQ(reader.is_recording(), c.recording);
    ASSERT_EQ(reader.trailer().has_value(), c.trailer.has_value());
    if (c.trailer) {
      EXPECT_EQ(reader.trailer()->reads, c.trailer->reads);
      EXPECT_EQ(reader.trailer()->ms, c.trailer->ms);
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
      {"murgolax-recording 1",
       "line 1, column 20: bad token \"1\": the recording stops in its header"},
      {"murgolax-recording 1 x", "line 1, column 23: the recording stops in its header line"},
      {head + "@0 q shot:/etc/passwd\n",
       "line 2, column 6: bad token \"shot:/etc/passwd\": a recording takes no screenshots"},
      {head + "shot:\"a b\" q\n",
       "line 2, column 1: bad token \"shot:\"a b\"\": a recording takes no"},
      {"\xEF\xBB\xBF" + head + "@0 shot:x\n",
       "line 2, column 4: bad token \"shot:x\": a recording"},
      {"\xEF\xBB\xBFq ab", "line 1, column 3: bad token \"ab\""},
      {"q \xEF\xBB\xBF", "line 1, column 3: bad token \"\\xEF\\xBB\\xBF\""},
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
      {head + "end reads=0 ms=0\n\x10", "line 3, column 1: nothing may follow the trailer"},
      {head + "@5 end reads=0 ms=9\n",
       "line 2, column 1: bad token \"@5\": a time must be followed by the read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    if (const auto message = refusal(c.text)) {
      EXPECT_EQ(message->substr(0, c.start.size()), c.start) << "message: " << *message;
      EXPECT_EQ(message->find('\n'), std::string::npos) << "more than one line: " << *message;
    }
  }
}

// A recording whose last line was cut off plays up to the line before, and
// says which line it left out; one cut in its header has nothing to play.
TEST(ParseScript, CutOffRecordingsPlayUpToTheirLastWholeLine) {
  const std::string head = "murgolax-recording 1 x\n";
  const struct {
    std::string text;
    input::Script want;
    std::optional<std::int64_t> cut_line;
  } cases[] = {
      {head + "@0 idle*3 @4 a\n@9 id", {timed(idles(3), 0), timed(key("a"), 4)}, 3},
      {head + "@0 idle*3 @4 a\n@9 idle*3 ", {timed(idles(3), 0), timed(key("a"), 4)}, 3},
      {head + "@0 a\n@5 ext:", {timed(key("a"), 0)}, 3},
      {head + "@0 a\nend reads=1 ms=", {timed(key("a"), 0)}, 3},
      {head + "@0 a\n@5 \xFF\x01 bad", {timed(key("a"), 0)}, 3},
      {head + "@4 idle*3", {}, 2},
      {head + "@0 a\n", {timed(key("a"), 0)}, std::nullopt},
      {"@0 a\n@5 b", {timed(key("a"), 0), timed(key("b"), 5)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("script \"" + c.text + "\"");
    input::ScriptReader reader(c.text);
    expect_steps(reader, c.want);
    EXPECT_EQ(reader.cut_line(), c.cut_line);
    EXPECT_FALSE(reader.trailer());
    EXPECT_EQ(input::check_script(c.text).cut_line, c.cut_line);
  }
  EXPECT_EQ(input::cut_warning(3),
            "line 3: the recording is cut off in this line (its writing stopped there); it plays "
            "up to the end of line 2");
}

// What the recorder writes for every key string a read can return reads
// back as that key string.
TEST(TokenFor, EveryKeyStringReadsBackAsItself) {
  std::vector<contract::KeyString> keys = {""};
  for (int code = 0; code < 256; ++code) {
    keys.emplace_back(1, static_cast<char>(code));
    keys.push_back(std::string(1, '\0') + static_cast<char>(code));
  }
  for (const contract::KeyString& k : keys) {
    const std::string token = input::token_for(k);
    SCOPED_TRACE("token " + token);
    const input::Script got = input::parse_script(token);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0], k.empty() ? idle() : key(k));
  }
  // Key strings no token stands for stand in as ext:0, which no screen tells apart.
  EXPECT_EQ(input::token_for("ab"), "ext:0");
  EXPECT_EQ(input::token_for(std::string("\0ab", 3)), "ext:0");
}

}  // namespace
}  // namespace replay

// The page's test mode reads the replay tool's tokens with the replay tool's
// reader and hands out one step per key read, as the replay tool plays them.
#include "backends/web/web_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using backends::web::WebScript;
using Kind = WebScript::Typed::Kind;

// What each key read types, as text: "-" nothing, the key, "pause>" and
// the ending key, "end" once used up.
std::vector<std::string> reads(const std::string& script, int count) {
  WebScript s(script);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    WebScript::Typed t = s.at_key_read();
    switch (t.kind) {
      case Kind::Nothing: out.push_back("-"); break;
      case Kind::Key: out.push_back(t.key); break;
      case Kind::Pause: {
        const auto ending = s.while_paused();
        out.push_back("pause>" + ending.value_or("?"));
        // The ending key is handed out once.
        EXPECT_FALSE(s.while_paused().has_value());
        break;
      }
      case Kind::UsedUp: out.push_back("end"); break;
    }
  }
  return out;
}

TEST(WebScriptTest, EveryReplayTokenGivesItsReads) {
  struct Case {
    const char* script;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", {"end", "end"}},
      {"p idle*3 q", {"p", "-", "-", "-", "q", "end"}},
      {"@100 p @250 idle space", {"p", "-", " ", "end"}},
      {"chr:0 ext:0 ext:72 chr:9",
       {std::string(1, '\0'), std::string(2, '\0'), std::string("\0H", 2), "\t", "end"}},
      {"pause x .", {"pause>x", ".", "end"}},
      {"murgolax-recording 1 murgolax 1.0\n@0 p\n@40 idle*2\nend reads=3 ms=90\n",
       {"p", "-", "-", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(reads(c.script, static_cast<int>(c.want.size())), c.want);
  }
}

TEST(WebScriptTest, KeyReadsCountTheOneThatFoundTheScriptUsedUp) {
  WebScript s("p idle*2");
  while (s.at_key_read().kind != Kind::UsedUp) {
  }
  EXPECT_EQ(s.key_reads(), 4);
}

TEST(WebScriptTest, BadScriptsAndShotsAreRefusedBeforeAnythingRuns) {
  for (const char* script : {"p shot:a.png", "p idle*0", "pause", "@5 @4 p", "xyz"}) {
    SCOPED_TRACE(script);
    EXPECT_THROW(WebScript{script}, input::ScriptError);
  }
}

}  // namespace

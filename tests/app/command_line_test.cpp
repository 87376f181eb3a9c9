// Both programs' command lines, read from their option tables: what each
// command line sets, and the one-line refusals of the wrong ones. Parsing
// never opens a window, so the game's table is tested here without one.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/game_options.h"
#include "app/replay_options.h"
#include "cli/command_line.h"

// The expected options name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using app::Address;
using app::GameOptions;
using app::ReplayOptions;
using app::WindowSize;
using cli::Finish;

using Words = std::vector<const char*>;

// Runs the game's and the replay tool's parsers inside the test process and compares what they
// return with an expected options struct or an exact text. Each parser returns a variant: either
// the options, or a Finish holding an exit status and the text to print. Word lists go through
// parse(), which makes an argc/argv pair of them. For accepted lines, game() and replay() then
// unwrap the options; the refusal tests look at the Finish themselves and compare its text with
// what refusal() builds. The loops over tables put shown() into a scoped trace, so that a failure
// names its row.
template <class Parse>
auto parse(Parse parse, const char* program, const Words& words) {
  // The program name takes index 0, so the words start at index 1: {"--host", "5000"} arrives as
  // argc 3. No null pointer follows the last word, unlike in the argv that main() gets, so a
  // parser called from here has to stop at argc.
  std::vector<const char*> argv{program};
  argv.insert(argv.end(), words.begin(), words.end());
  // The pointer array dies when this function returns, while the words are string literals and
  // outlive it. A result may therefore point at the characters, but not into argv itself.
  return parse(static_cast<int>(argv.size()), argv.data());
}

// The brackets keep empty words and words with spaces apart: {"--record", ""} becomes " [--record]
// []". An empty list gives an empty string, so the row without arguments has a blank trace.
std::string shown(const Words& words) {
  std::string text;
  for (const char* word : words) text += std::string(" [") + word + "]";
  return text;
}

// An error: its one line, then the pointer to --help, on standard error.
std::string refusal(const std::string& program, const std::string& line) {
  // For "murgolax" and "unknown option '-x'" this gives "murgolax: unknown option '-x'", a
  // newline, and the line "Try 'murgolax --help' for more information." with its own newline. The
  // tests compare the whole text, so punctuation and the final newline count.
  return program + ": " + line + "\nTry '" + program + " --help' for more information.\n";
}

GameOptions game(const Words& words) {
  const auto parsed = parse(app::parse_game_options, "murgolax", words);
  if (const auto* f = std::get_if<cli::Finish>(&parsed))
    ADD_FAILURE() << shown(words) << ": " << f->text;
  return std::holds_alternative<GameOptions>(parsed) ? std::get<GameOptions>(parsed)
                                                     : GameOptions{};
}

ReplayOptions replay(const Words& words) {
  const auto parsed = parse(app::parse_replay_options, "murgolax-replay", words);
  if (const auto* f = std::get_if<cli::Finish>(&parsed))
    ADD_FAILURE() << shown(words) << ": " << f->text;
  return std::holds_alternative<ReplayOptions>(parsed) ? std::get<ReplayOptions>(parsed)
                                                       : ReplayOptions{};
}

TEST(GameCommandLine, EachCommandLineSetsItsOptions) {
  const struct {
    Words words;
    GameOptions want;
  } cases[] = {
      {{}, {}},
      {{"--fullscreen", "--classic-repeat"}, {.fullscreen = true, .classic_repeat = true}},
      {{"--window", "800x600"}, {.window = WindowSize{800, 600}}},
      {{"--window=800x600"}, {.window = WindowSize{800, 600}}},
      {{"--window=16384x1"}, {.window = WindowSize{16384, 1}}},
      {{"--record", "a b.rec"}, {.record = "a b.rec"}},
      {{"--record=-"}, {.record = "-"}},
      {{"--record", "-"}, {.record = "-"}},
      {{"--watch", "-"}, {.watch = "-"}},
      {{"--host"}, {.host = app::kDefaultPort}},
      {{"--host=5000", "--bind", "127.0.0.1"}, {.host = 5000, .bind = "127.0.0.1"}},
      {{"--host", "--no-port-mapping"}, {.host = app::kDefaultPort, .no_port_mapping = true}},
      {{"--host=5000"}, {.host = 5000}},
      {{"--host", "--fullscreen"}, {.fullscreen = true, .host = app::kDefaultPort}},
      {{"--fullscreen", "--host"}, {.fullscreen = true, .host = app::kDefaultPort}},
      {{"--join", "example.lan:5000"}, {.join = Address{"example.lan", 5000}}},
      {{"--join=example.lan"}, {.join = Address{"example.lan", app::kDefaultPort}}},
      {{"--spectate", "h:5000"}, {.spectate = Address{"h", 5000}}},
      // Play by code: a code is also a host's name, until a lobby is known.
      {{"--join", "abcdefg"}, {.join = Address{"abcdefg", app::kDefaultPort}, .room = "abcdefg"}},
      {{"--host", "--lobby=http://l:8080/"},
       {.host = app::kDefaultPort, .lobby = "http://l:8080/"}},
      {{"--host", "--lobby"}, {.host = app::kDefaultPort, .lobby = ""}},
      {{"--host=5000", "--lobby", "--no-port-mapping"},
       {.host = 5000, .no_port_mapping = true, .lobby = ""}},
      {{"--spectate=ABCDEFG", "--lobby=http://l/"},
       {.spectate = Address{"ABCDEFG", app::kDefaultPort},
        .lobby = "http://l/",
        .room = "ABCDEFG"}},
      {{"--join", "http://l:8080/#join=ABCDEFG"},
       {.join = Address{"http://l:8080/#join=ABCDEFG", 0, std::nullopt},
        .room = "http://l:8080/#join=ABCDEFG"}},
      {{"--join", "h:5000#7k2qm-xr4tb"}, {.join = Address{"h", 5000, "7K2QM-XR4TB"}}},
      {{"--spectate=h#7K2QMXR4TB"}, {.spectate = Address{"h", app::kDefaultPort, "7K2QM-XR4TB"}}},
      // Unambiguous abbreviations, as with every GNU program.
      {{"--full", "--wat", "m.rec"}, {.fullscreen = true, .watch = "m.rec"}},
      {{"--"}, {}},
      {{"--fullscreen", "--"}, {.fullscreen = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.words));
    EXPECT_TRUE(game(c.words) == c.want);
  }
}

TEST(GameCommandLine, WrongCommandLinesAreRefusedWithOneLine) {
  const struct {
    Words words;
    std::string line;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--", "--fullscreen"}, "unexpected argument '--fullscreen'"},
      {{"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
      {{"--window"}, "option '--window' needs a value"},
      {{"--window", "800"},
       "option '--window': '800' is no size: give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960"},
      {{"--window=0x600"},
       "option '--window': '0x600' is no size: give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960"},
      {{"--window", "800x-6"},
       "option '--window': '800x-6' is no size: give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960"},
      {{"--window", "99999999999x2"},
       "option '--window': '99999999999x2' is no size: give WIDTHxHEIGHT, each 1 to 16384, e.g. "
       "1280x960"},
      {{"--record"}, "option '--record' needs a value"},
      {{"--record", ""}, "option '--record': the value is empty"},
      {{"--host=-5"}, "option '--host': '-5' is no port: give 1 to 65535"},
      {{"--host=0"}, "option '--host': '0' is no port: give 1 to 65535"},
      {{"--host=65536"}, "option '--host': '65536' is no port: give 1 to 65535"},
      {{"--host=port"}, "option '--host': 'port' is no port: give 1 to 65535"},
      {{"--host="}, "option '--host': '' is no port: give 1 to 65535"},
      // A value that may be left out is given only as --name=VALUE: the next
      // word is never taken for it.
      {{"--host", "5000"}, "unexpected argument '5000'"},
      {{"--computer", "hard"}, "unexpected argument 'hard'"},
      {{"--demo", "easy,hard"}, "unexpected argument 'easy,hard'"},
      {{"--join", "x:0"}, "option '--join': '0' is no port: give 1 to 65535"},
      {{"--join", "x:"}, "option '--join': '' is no port: give 1 to 65535"},
      {{"--join", ":5000"}, "option '--join': ':5000' names no host: give HOST or HOST:PORT"},
      {{"--host", "--join", "x"}, "options '--host', '--join' and '--spectate' exclude each other"},
      {{"--join", "x", "--spectate", "y"},
       "options '--host', '--join' and '--spectate' exclude each other"},
      {{"--spectate", "h:0"}, "option '--spectate': '0' is no port: give 1 to 65535"},
      {{"--spectate", "h", "--record", "m.rec"},
       "a spectator sees the host's pictures, not its key reads: no '--record' with "
       "'--spectate'"},
      {{"--lobby=http://l/"}, "option '--lobby' needs '--host', '--join' or '--spectate'"},
      {{"--host", "--lobby=l:8080"},
       "option '--lobby': 'l:8080' is no lobby's address: give http://HOST[:PORT]/"},
      {{"--join", "h.lan", "--lobby=http://l/"},
       "'h.lan' is no room's code: give its 7 symbols, or the room's link"},
      {{"--join", "http://l/"},
       "option '--join': 'http://l/' is no room's link: give the link with its #join= or "
       "#spectate="},
      {{"--join", "h:5000#7K2QM"},
       "option '--join': '7K2QM' is no key fingerprint: give the ten symbols the host shows, as "
       "in 7K2QM-XR4TB"},
      {{"--join", "#7K2QM-XR4TB"}, "option '--join': '' names no host: give HOST or HOST:PORT"},
      // ENet speaks IPv4 alone: an IPv6 address is named as such, bare or
      // in brackets, rather than read as a host ':' and a port.
      {{"--join", "::1"},
       "option '--join': '::1' is an IPv6 address, and IPv6 is not supported: give an IPv4 "
       "address or a host's name"},
      {{"--join", "[::1]:5000#7K2QM-XR4TB"},
       "option '--join': '::1' is an IPv6 address, and IPv6 is not supported: give an IPv4 "
       "address or a host's name"},
      {{"--spectate=[fe80::1%eth0]"},
       "option '--spectate': 'fe80::1%eth0' is an IPv6 address, and IPv6 is not supported: give "
       "an IPv4 address or a host's name"},
      {{"--bind", "::1"}, "option '--bind' needs '--host'"},
      {{"--no-port-mapping"}, "option '--no-port-mapping' needs '--host'"},
      {{"--watch", "a", "--record", "b"},
       "option '--watch' plays a recording alone: no '--record', '--host', '--join' or "
       "'--spectate'"},
      {{"--fullscreen", "--fullscreen"}, "option '--fullscreen' given twice"},
      {{"--h"}, "option '--h' is ambiguous"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.words));
    const auto parsed = parse(app::parse_game_options, "murgolax", c.words);
    ASSERT_TRUE(std::holds_alternative<cli::Finish>(parsed));
    EXPECT_EQ(std::get<cli::Finish>(parsed).status, 2);
    EXPECT_EQ(std::get<cli::Finish>(parsed).text, refusal("murgolax", c.line));
  }
}

TEST(ReplayCommandLine, EachCommandLineSetsItsOptions) {
  const struct {
    Words words;
    ReplayOptions want;
  } cases[] = {
      {{"--keys", ""}, {.keys = ""}},
      {{"--keys=q y"}, {.keys = "q y"}},
      {{"--keys-file", "-", "--png", "a.png"}, {.keys_file = "-", .png = "a.png"}},
      {{"--keys", "-x"}, {.keys = "-x"}},
      {{"--keys", "q", "--gif", "r.gif", "--gif-loop", "--gif-scale", "2", "--gif-aspect=4:3",
        "--from-read", "3", "--to-read", "9"},
       {.keys = "q",
        .gif = "r.gif",
        .gif_loop = true,
        .gif_scale = 2,
        .gif_four_by_three = true,
        .from_read = 3,
        .to_read = 9}},
      {{"--keys", "q", "--gif", "r.gif", "--gif-max-size", "4096"},
       {.keys = "q", .gif = "r.gif", .gif_max_bytes = 4096}},
      {{"--keys", "q", "--gif", "r.gif", "--gif-max-size=3K"},
       {.keys = "q", .gif = "r.gif", .gif_max_bytes = 3072}},
      {{"--keys", "q", "--gif", "r.gif", "--gif-max-size=2GiB"},
       {.keys = "q", .gif = "r.gif", .gif_max_bytes = std::uint64_t{2} << 30}},
      {{"--keys", "q", "--gif", "r.gif", "--gif-max-size", "5M"},
       {.keys = "q", .gif = "r.gif", .gif_max_bytes = std::uint64_t{5} << 20}},
      {{"--keys", "q", "--computer=hard", "--computer-side=top", "--seed", "18446744073709551615"},
       {.keys = "q",
        .computer = {.versus = computer::Level::Hard,
                     .side = contract::Player::One,
                     .seed = 18446744073709551615U}}},
      {{"--keys", "q", "--computer"},
       {.keys = "q", .computer = {.versus = computer::Level::Normal}}},
      {{"--demo=easy,hard"},
       {.computer = {.demo = std::pair{computer::Level::Easy, computer::Level::Hard}}}},
      {{"--demo"},
       {.computer = {.demo = std::pair{computer::Level::Hard, computer::Level::Normal}}}},
      // An option whose value may be left out takes no next word: these
      // are two options each, in both programs.
      {{"--demo", "--gif", "d.gif"},
       {.gif = "d.gif",
        .computer = {.demo = std::pair{computer::Level::Hard, computer::Level::Normal}}}},
      {{"--keys", "q", "--computer", "--png", "x.png"},
       {.keys = "q", .png = "x.png", .computer = {.versus = computer::Level::Normal}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.words));
    EXPECT_TRUE(replay(c.words) == c.want);
  }
}

TEST(ReplayCommandLine, WrongCommandLinesAreRefusedWithOneLine) {
  const struct {
    Words words;
    std::string line;
  } cases[] = {
      {{}, "option '--keys' or '--keys-file' is required"},
      {{"--keys", "q", "--keys-file", "f"},
       "options '--keys' and '--keys-file' exclude each other"},
      {{"--keys-file", ""}, "option '--keys-file': the value is empty"},
      {{"--keys", "q", "--png", ""}, "option '--png': the value is empty"},
      {{"--keys"}, "option '--keys' needs a value"},
      {{"--keys", "q", "extra"}, "unexpected argument 'extra'"},
      {{"--keys", "q", "--gif-loop"}, "option '--gif-loop' needs '--gif'"},
      {{"--keys", "q", "--from-read", "2"}, "option '--from-read' needs '--gif'"},
      {{"--keys", "q", "--gif-max-size", "2"}, "option '--gif-max-size' needs '--gif'"},
      {{"--keys", "q", "--gif", ""}, "option '--gif': the value is empty"},
      {{"--keys", "q", "--gif", "g", "--gif-scale", "3"},
       "option '--gif-scale': takes 1 or 2, not '3'"},
      {{"--keys", "q", "--gif", "g", "--gif-aspect", "wide"},
       "option '--gif-aspect': takes native or 4:3, not 'wide'"},
      {{"--keys", "q", "--gif", "g", "--from-read", "0"},
       "option '--from-read': takes a read number from 1, not '0'"},
      {{"--keys", "q", "--gif", "g", "--to-read", "1000000000"},
       "option '--to-read': takes a read number from 1, not '1000000000'"},
      {{"--keys", "q", "--gif", "g", "--from-read", "5", "--to-read", "4"},
       "option '--to-read' must not come before '--from-read'"},
      {{"--keys", "q", "--gif", "g", "--gif-max-size", "1T"},
       "option '--gif-max-size': '1T' is no size: give bytes, or a number and K, M or G"},
      {{"--keys", "q", "--gif", "g", "--gif-max-size", "0"},
       "option '--gif-max-size': '0' is no size: give bytes, or a number and K, M or G"},
      {{"--keys", "q", "--gif", "g", "--gif-max-size", "99999999999G"},
       "option '--gif-max-size': '99999999999G' is no size: give bytes, or a number and K, M or G"},
      {{"--keys", "q", "--gif-loop", "--gif-loop"}, "option '--gif-loop' given twice"},
      {{"--keys", "q", "--gif-l=1"}, "option '--gif-loop' takes no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.words));
    const auto parsed = parse(app::parse_replay_options, "murgolax-replay", c.words);
    ASSERT_TRUE(std::holds_alternative<cli::Finish>(parsed));
    EXPECT_EQ(std::get<cli::Finish>(parsed).status, 2);
    EXPECT_EQ(std::get<cli::Finish>(parsed).text, refusal("murgolax-replay", c.line));
  }
}

// --help and -h print the usage that the table makes, --version the
// version, both on standard output with status 0, wherever they stand.
TEST(CommandLines, HelpAndVersionPrintAndSucceed) {
  const struct {
    const char* program;
    std::variant<GameOptions, cli::Finish> (*game)(int, const char* const*);
    std::variant<ReplayOptions, cli::Finish> (*replay)(int, const char* const*);
    std::string usage;
  } programs[] = {
      {"murgolax", app::parse_game_options, nullptr, app::game_usage()},
      {"murgolax-replay", nullptr, app::parse_replay_options, app::replay_usage()},
  };
  for (const auto& p : programs) {
    const auto run = [&](const Words& words) {
      return p.game ? std::get<cli::Finish>(parse(p.game, p.program, words))
                    : std::get<cli::Finish>(parse(p.replay, p.program, words));
    };
    for (const Words& words :
         {Words{"--help"}, Words{"-h"}, Words{"--help", "--bogus", "x"}, Words{"--he"}}) {
      SCOPED_TRACE(p.program + shown(words));
      const cli::Finish f = run(words);
      EXPECT_EQ(f.status, 0);
      EXPECT_EQ(f.text, p.usage);
    }
    const cli::Finish v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.text, std::string(p.program) + " " MURGOLAX_VERSION "\n");
  }
}

// The usage lists every row of the table, each with its value's name, and
// the two options every program has.
TEST(CommandLines, TheUsageListsEveryOptionWithItsValue) {
  for (const std::string& usage : {app::game_usage(), app::replay_usage()}) {
    EXPECT_NE(usage.find("\n  -h, --help  "), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n      --version  "), std::string::npos) << usage;
  }
  const std::string game = app::game_usage();
  for (const char* row :
       {"--fullscreen  ", "--window WIDTHxHEIGHT  ", "--record FILE  ", "--watch FILE  ",
        "--host[=PORT]  ", "--join HOST[:PORT][#FINGERPRINT]\n"}) {
    EXPECT_NE(game.find(std::string("\n      ") + row), std::string::npos) << row;
  }
  const std::string replay = app::replay_usage();
  for (const char* row : {"--keys TOKENS  ", "--keys-file FILE  ", "--gif-max-size SIZE  "}) {
    EXPECT_NE(replay.find(std::string("\n      ") + row), std::string::npos) << row;
  }
  // The options both programs have take their values alike.
  for (const char* row :
       {"--computer[=LEVEL]  ", "--computer-side SIDE  ", "--demo[=TOP,BOTTOM]  ", "--seed N  "}) {
    SCOPED_TRACE(row);
    EXPECT_NE(game.find(std::string("\n      ") + row), std::string::npos);
    EXPECT_NE(replay.find(std::string("\n      ") + row), std::string::npos);
  }
}

// The options both programs have are refused alike: one wording of each
// rule, whichever program breaks it.
TEST(CommandLines, BothProgramsWordTheSharedRulesAlike) {
  const struct {
    Words words;
    std::string line;
  } cases[] = {
      {{"--computer-side=top"}, "option '--computer-side' needs '--computer'"},
      {{"--seed", "4"}, "option '--seed' needs '--computer' or '--demo'"},
      {{"--demo", "--computer"}, "options '--computer' and '--demo' exclude each other"},
      {{"--computer=expert"}, "option '--computer': takes easy, normal or hard, not 'expert'"},
      {{"--demo=hard"},
       "option '--demo': takes two levels TOP,BOTTOM (easy, normal, hard), not 'hard'"},
      {{"--computer", "--seed=-1"},
       "option '--seed': takes a number 0..18446744073709551615, not '-1'"},
      {{"--computer", "hard"}, "unexpected argument 'hard'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.words));
    Words replay_words = c.words;
    replay_words.push_back("--keys=q");
    const auto game = parse(app::parse_game_options, "murgolax", c.words);
    const auto replay = parse(app::parse_replay_options, "murgolax-replay", replay_words);
    ASSERT_TRUE(std::holds_alternative<Finish>(game));
    ASSERT_TRUE(std::holds_alternative<Finish>(replay));
    EXPECT_EQ(std::get<Finish>(game).text, refusal("murgolax", c.line));
    EXPECT_EQ(std::get<Finish>(replay).text, refusal("murgolax-replay", c.line));
  }
}

}  // namespace

// The game's command line: what each option sets, and the words refused
// before any window opens.
#include "app/game_options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace {

// Feeds word lists to the game's parser and checks the variant it returns, without starting the
// game. Tests of accepted lines go through parse(), take GameOptions out of the result and look at
// single fields. Tests of refused lines keep their words in vectors, build argv themselves and
// expect a Finish with status 2. Since the fields are checked one at a time, a test notices a
// change only in the fields it names.
app::ParseResult parse(std::initializer_list<const char*> words) {
  std::vector<const char*> argv{"murgolax"};
  // The words follow the program name at index 0, so an empty list still gives argc 1.
  argv.insert(argv.end(), words.begin(), words.end());
  return app::parse_game_options(static_cast<int>(argv.size()), argv.data());
}

// Fixes the defaults: with no words the parser must succeed, with both switches off and the
// optional settings unset.
TEST(GameOptions, NoArgumentsRunTheGameAsItIs) {
  const auto parsed = parse({});
  // Stops the test if the line was refused, because std::get on the next line would throw.
  ASSERT_TRUE(std::holds_alternative<app::GameOptions>(parsed));
  const auto& o = std::get<app::GameOptions>(parsed);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(o.classic_repeat);
  // Tests whether the optionals hold a value, not what the value is. One that is set fails the
  // line, but the message does not say which.
  EXPECT_FALSE(o.window || o.record || o.watch || o.host || o.join || o.bind);
}

TEST(GameOptions, EachOptionSetsItsField) {
  // The same variable is assigned anew for each command line. Every parse returns a complete
  // GameOptions, so nothing set by an earlier line carries over into the later checks.
  auto o = std::get<app::GameOptions>(
      parse({"--fullscreen", "--window", "800x600", "--classic-repeat", "--record", "a b.keys"}));
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.classic_repeat);
  // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma in {800, 600} would otherwise split the macro's arguments.
  EXPECT_EQ(o.window, (app::WindowSize{800, 600}));
  EXPECT_EQ(o.record, "a b.keys");

  o = std::get<app::GameOptions>(parse({"--host"}));
  EXPECT_EQ(o.host, app::kDefaultPort);
  o = std::get<app::GameOptions>(parse({"--host", "5000", "--bind", "127.0.0.1"}));
  EXPECT_EQ(o.host, 5000);
  EXPECT_EQ(o.bind, "127.0.0.1");
  // The word after --host is an option here, so it must not be taken as the port: the default port
  // stays and --fullscreen still takes effect.
  o = std::get<app::GameOptions>(parse({"--host", "--fullscreen"}));
  EXPECT_EQ(o.host, app::kDefaultPort);
  EXPECT_TRUE(o.fullscreen);
  o = std::get<app::GameOptions>(parse({"--join", "example.lan:5000"}));
  EXPECT_EQ(o.join, "example.lan:5000");
  o = std::get<app::GameOptions>(parse({"--watch", "match.keys"}));
  EXPECT_EQ(o.watch, "match.keys");
}

TEST(GameOptions, HelpAndVersionPrintAndSucceed) {
  for (const char* word : {"--help", "-h"}) {
    // The help word stands between a valid option and an unknown one. Neither may matter: the
    // result has status 0, and --bogus is not reported.
    const auto f = std::get<app::Finish>(parse({"--fullscreen", word, "--bogus"}));
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.text, app::game_usage());
  }
  const auto v = std::get<app::Finish>(parse({"--version"}));
  EXPECT_EQ(v.status, 0);
  // rfind with position 0 can match only at the very start, so this is a prefix test. The version
  // that follows the name is left open, and the text does not need changing for a new one.
  EXPECT_EQ(v.text.rfind("murgolax ", 0), 0U) << v.text;
  EXPECT_EQ(v.text.back(), '\n');
}

TEST(GameOptions, RefusedWithOneLineAndTheUsage) {
  // The words are kept in a vector so that rows of different lengths fit in one table.
  struct Case {
    std::vector<const char*> words;
    std::string first_line;
  };
  // The numbers lie at the edges or beyond: ports 0 and 65536 are the neighbours of the range 1 to
  // 65535, a width of 0 is one below the smallest, and 99999999999 is too large for a 32-bit
  // integer.
  const std::vector<Case> cases = {
      {{"--bogus"}, "murgolax: unknown option '--bogus'"},
      {{"stray"}, "murgolax: unexpected argument 'stray'"},
      {{"--window"}, "murgolax: option '--window' needs a value"},
      {{"--window", "800"},
       "murgolax: '--window 800': give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960"},
      {{"--window", "0x600"},
       "murgolax: '--window 0x600': give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960"},
      {{"--window", "800x-6"},
       "murgolax: '--window 800x-6': give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960"},
      {{"--window", "99999999999x2"},
       "murgolax: '--window 99999999999x2': give WIDTHxHEIGHT, each 1 to 16384, e.g. 1280x960"},
      {{"--record"}, "murgolax: option '--record' needs a value"},
      {{"--record", ""}, "murgolax: option '--record' needs a value"},
      {{"--host", "0"}, "murgolax: '--host 0': a port is 1 to 65535"},
      {{"--host", "65536"}, "murgolax: '--host 65536': a port is 1 to 65535"},
      {{"--host", "--join", "x"},
       "murgolax: '--host', '--join' and '--spectate' exclude each other"},
      {{"--join", "x", "--spectate", "y"},
       "murgolax: '--host', '--join' and '--spectate' exclude each other"},
      {{"--bind", "::1"}, "murgolax: '--bind' goes with '--host'"},
      {{"--watch", "a", "--record", "b"},
       "murgolax: '--watch' plays a recording alone: no '--record', '--host' or '--join'"},
      {{"--fullscreen", "--fullscreen"}, "murgolax: option '--fullscreen' given twice"},
  };
  for (const Case& c : cases) {
    // parse() accepts only an initializer_list, so the vector's words are put behind the program
    // name here.
    std::vector<const char*> argv{"murgolax"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const auto parsed = app::parse_game_options(static_cast<int>(argv.size()), argv.data());
    // Ends the test at the first line that is wrongly accepted, naming the expected refusal, since
    // std::get<app::Finish> would throw on it.
    ASSERT_TRUE(std::holds_alternative<app::Finish>(parsed)) << c.first_line;
    const auto& f = std::get<app::Finish>(parsed);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.text, c.first_line + "\n" + app::game_usage());
  }
}

}  // namespace

namespace {

using computer::Level;
using computer::Side;

// The computer's options: what each sets, and the words refused with one
// line before any window opens.
TEST(GameOptions, TheComputersOptionsSetWhoPlays) {
  auto o = std::get<app::GameOptions>(parse({"--computer"}));
  EXPECT_EQ(o.computer.versus, Level::Normal);
  EXPECT_EQ(o.computer.description(), "you against the computer (normal)");
  // 77 serves as the seed because the line has no --seed. The top side stays empty for the person,
  // and the computer takes the bottom.
  computer::Players players = o.computer.players(77);
  EXPECT_FALSE(players.top);
  EXPECT_EQ(players.bottom, Level::Normal);
  EXPECT_EQ(players.seed, 77U);

  // --computer-side moves the computer to the top and leaves the bottom empty. The given seed is
  // 2^64 - 1, the largest that fits, and it must replace the 77 passed to players().
  o = std::get<app::GameOptions>(
      parse({"--computer", "hard", "--computer-side", "top", "--seed", "18446744073709551615"}));
  players = o.computer.players(77);
  EXPECT_EQ(players.top, Level::Hard);
  EXPECT_FALSE(players.bottom);
  EXPECT_EQ(players.seed, 18446744073709551615ULL);
  EXPECT_EQ(o.computer.description(), "the computer (hard) against you");

  o = std::get<app::GameOptions>(parse({"--demo", "--fullscreen"}));
  EXPECT_TRUE(o.fullscreen);
  // With --demo neither side is empty. Without levels the top is hard and the bottom normal;
  // "easy,hard" below names the top first.
  players = o.computer.players(1);
  EXPECT_EQ(players.top, Level::Hard);
  EXPECT_EQ(players.bottom, Level::Normal);
  o = std::get<app::GameOptions>(parse({"--demo", "easy,hard", "--record", "demo.keys"}));
  EXPECT_EQ(o.computer.description(), "the computer (easy) against the computer (hard)");
  // With no options the computer plays neither side.
  EXPECT_FALSE(std::get<app::GameOptions>(parse({})).computer.plays());
}

// Each row is wrong in its own way: a bad level or side, a seed that is missing, negative or one
// past the 64-bit limit, an option without its partner, or two modes that cannot go together.
TEST(GameOptions, BadComputerOptionsAreOneLine) {
  for (const auto& words : std::vector<std::vector<const char*>>{
           {"--computer", "expert"},
           {"--computer", "--computer-side", "left"},
           {"--computer-side", "top"},
           {"--computer", "--seed", "-1"},
           {"--computer", "--seed", "18446744073709551616"},
           {"--computer", "--seed"},
           {"--seed", "3"},
           {"--demo", "hard"},
           {"--demo", "hard,"},
           {"--demo", "--computer"},
           {"--computer", "hard", "--host"},
           {"--computer", "--join", "example.lan"},
           {"--demo", "--host", "5000"},
           {"--demo", "--watch", "match.keys"},
           {"--computer", "--watch", "match.keys"},
       }) {
    std::vector<const char*> argv{"murgolax"};
    argv.insert(argv.end(), words.begin(), words.end());
    const auto parsed = app::parse_game_options(static_cast<int>(argv.size()), argv.data());
    // The row's first word goes into the message, which relies on no row being empty.
    ASSERT_TRUE(std::holds_alternative<app::Finish>(parsed)) << words.front();
    const auto& f = std::get<app::Finish>(parsed);
    EXPECT_EQ(f.status, 2);
    // Marks where the first line ends, so that its wording is not compared and only the text after
    // it is.
    const std::size_t first_line = f.text.find('\n');
    EXPECT_EQ(f.text.substr(first_line + 1), "Try 'murgolax --help' for more information.\n")
        << f.text;
  }
}

}  // namespace

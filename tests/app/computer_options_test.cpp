// The game's options for the computer: what each sets, and the words
// refused with one line before any window opens.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/choice/computer_choice.h"
#include "app/computer_options.h"
#include "app/game_options.h"

namespace {

// Checks how the game's parser handles --computer, --computer-side, --demo and --seed, from the
// words to the players they lead to. parse() puts a program name before the words and returns the
// parser's variant. The accepting test takes GameOptions out of it and asks its computer member
// for a description and for the players; the refusing test expects a Finish with status 2.
app::ParseResult parse(std::initializer_list<const char*> words) {
  std::vector<const char*> argv{"murgolax"};
  argv.insert(argv.end(), words.begin(), words.end());
  return app::parse_game_options(static_cast<int>(argv.size()), argv.data());
}

using computer::Level;

// The computer's options: what each sets, and the words refused with one
// line before any window opens.
TEST(ComputerOptions, TheComputersOptionsSetWhoPlays) {
  auto o = std::get<app::GameOptions>(parse({"--computer"}));
  EXPECT_EQ(o.computer.versus, Level::Normal);
  EXPECT_EQ(o.computer.description(), "you against the computer (normal)");
  computer::Players players = o.computer.players(77);
  EXPECT_FALSE(players.top);
  EXPECT_EQ(players.bottom, Level::Normal);
  EXPECT_EQ(players.seed, 77U);

  o = std::get<app::GameOptions>(
      parse({"--computer=hard", "--computer-side", "top", "--seed", "18446744073709551615"}));
  players = o.computer.players(77);
  EXPECT_EQ(players.top, Level::Hard);
  EXPECT_FALSE(players.bottom);
  EXPECT_EQ(players.seed, 18446744073709551615ULL);
  EXPECT_EQ(o.computer.description(), "the computer (hard) against you");

  o = std::get<app::GameOptions>(parse({"--demo", "--fullscreen"}));
  EXPECT_TRUE(o.fullscreen);
  players = o.computer.players(1);
  EXPECT_EQ(players.top, Level::Hard);
  EXPECT_EQ(players.bottom, Level::Normal);
  o = std::get<app::GameOptions>(parse({"--demo=easy,hard", "--record", "demo.keys"}));
  EXPECT_EQ(o.computer.description(), "the computer (easy) against the computer (hard)");
  EXPECT_FALSE(std::get<app::GameOptions>(parse({})).computer.plays());
  // As GNU programs take them: --name=VALUE, and the value of an optional
  // argument only so.
  o = std::get<app::GameOptions>(parse({"--computer=easy", "--computer-side=top"}));
  EXPECT_EQ(o.computer.players(1).top, Level::Easy);
  o = std::get<app::GameOptions>(parse({"--demo=normal,easy"}));
  EXPECT_EQ(o.computer.players(1).bottom, Level::Easy);
}

TEST(ComputerOptions, BadComputerOptionsAreOneLine) {
  for (const auto& words : std::vector<std::vector<const char*>>{
           {"--computer=expert"},
           {"--computer", "--computer-side", "left"},
           {"--computer-side", "top"},
           {"--computer", "--seed", "-1"},
           {"--computer", "--seed", "18446744073709551616"},
           {"--computer", "--seed"},
           {"--seed", "3"},
           {"--demo=hard"},
           {"--demo=hard,"},
           {"--demo", "--computer"},
           {"--computer=hard", "--host"},
           {"--computer", "--join", "example.lan"},
           {"--demo", "--host=5000"},
           {"--demo", "--watch", "match.keys"},
           {"--computer", "--watch", "match.keys"},
       }) {
    std::vector<const char*> argv{"murgolax"};
    argv.insert(argv.end(), words.begin(), words.end());
    const auto parsed = app::parse_game_options(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(std::holds_alternative<cli::Finish>(parsed)) << words.front();
    const auto& f = std::get<cli::Finish>(parsed);
    EXPECT_EQ(f.status, 2);
    const std::size_t first_line = f.text.find('\n');
    EXPECT_EQ(f.text.substr(first_line + 1), "Try 'murgolax --help' for more information.\n")
        << f.text;
  }
}

// The page chooses a person or a level for each tank: every pairing becomes
// the players it names, and a choice that the command lines' rules accept.
TEST(ComputerOptions, EachTanksPlayerBecomesTheComputersPlayers) {
  const std::optional<Level> seats[] = {std::nullopt, Level::Easy, Level::Normal, Level::Hard};
  for (const auto& top : seats) {
    for (const auto& bottom : seats) {
      const app::ComputerChoice choice = app::choose_tanks(top, bottom);
      const computer::Players players = choice.players(9);
      EXPECT_EQ(players.top, top);
      EXPECT_EQ(players.bottom, bottom);
      EXPECT_EQ(players.seed, 9U);
      EXPECT_EQ(choice.plays(), top || bottom);
      EXPECT_EQ(app::check_computer(choice), "");
    }
  }
  app::ComputerChoice page = app::choose_tanks(Level::Easy, Level::Hard);
  page.keys_in_demo = computer::KeysInDemo::Ignored;
  EXPECT_EQ(page.players(1).keys_in_demo, computer::KeysInDemo::Ignored);
  EXPECT_EQ(app::choose_tanks(Level::Hard, std::nullopt).description(),
            "the computer (hard) against you");
}

}  // namespace

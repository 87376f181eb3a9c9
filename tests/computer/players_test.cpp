// Who the computer plays, changed while the program runs (a page's control):
// at once outside a battle, after it during one; and a demo's typed keys.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/computer_match.h"
#include "backends/headless/headless.h"
#include "computer/computer_platform.h"
#include "replay/replay.h"

namespace {

using computer::Level;

struct Keys final : contract::InputSink {
  std::vector<contract::KeyString> got;
  void deliver(const contract::KeyEvent& event) override { got.push_back(event.key); }
};

contract::ScreenView view(const replay::Outcome& outcome) {
  return {outcome.pixels.data(), &outcome.palette};
}

TEST(Players, AChangeWaitsForTheBattleInPlayToEnd) {
  const replay::Outcome battle = replay::run("P");
  const replay::Outcome title = replay::run("");
  backends::headless::HeadlessPlatform headless;
  computer::ComputerPlatform computer(headless, {});
  Keys keys;
  // Nobody: the keyboard's keys pass as they are.
  headless.push_key("6");
  computer.poll(contract::Moment::KeyRead, keys, view(battle));
  EXPECT_EQ(keys.got, std::vector<contract::KeyString>{"6"});
  EXPECT_FALSE(computer.demo());

  computer.set_players({Level::Hard, Level::Hard, 1});
  EXPECT_FALSE(computer.demo());  // a battle is in play
  computer.poll(contract::Moment::KeyRead, keys, view(battle));
  EXPECT_FALSE(computer.demo());
  computer.poll(contract::Moment::KeyRead, keys, view(title));
  EXPECT_TRUE(computer.demo());
  computer.set_players({std::nullopt, Level::Easy, 1});
  EXPECT_FALSE(computer.demo());  // at the title: at once
}

TEST(Players, ADemosKeysEndItOrAreIgnored) {
  const replay::Outcome title = replay::run("");
  for (const computer::KeysInDemo keys_in_demo :
       {computer::KeysInDemo::EndIt, computer::KeysInDemo::Ignored}) {
    backends::headless::HeadlessPlatform headless;
    computer::ComputerPlatform computer(headless, {Level::Hard, Level::Hard, 1, keys_in_demo});
    Keys keys;
    headless.push_key("x");
    if (keys_in_demo == computer::KeysInDemo::EndIt) {
      EXPECT_THROW(computer.poll(contract::Moment::KeyRead, keys, view(title)),
                   contract::QuitRequested);
    } else {
      computer.poll(contract::Moment::KeyRead, keys, view(title));
    }
    EXPECT_TRUE(keys.got.empty());  // the typed key never reaches the program
  }
}

// A demo plays on: at the final result it answers as a person looking on
// who wants more, and a new match begins, never the closing screen.
TEST(Players, ADemoPlaysOnAfterTheFinalResult) {
  app::ComputerRun run;
  run.players = {Level::Hard, Level::Normal, 3};
  run.time_limit = std::chrono::minutes(10);  // far past one match: a demo that stops fails
  std::vector<flow::ScreenId> after;          // the screens read after the first final result
  bool final_result = false;
  run.on_read = [&](const display::Display&, flow::ScreenId screen) {
    final_result = final_result || screen == flow::ScreenId::FinalResult;
    if (!final_result || screen == flow::ScreenId::FinalResult) return;
    after.push_back(screen);
    if (screen == flow::ScreenId::Battle) throw contract::QuitRequested{};  // played on
  };
  const app::ComputerOutcome outcome = app::play_computer("idle*10000000", run);
  ASSERT_EQ(outcome.matches.size(), 1U);
  ASSERT_FALSE(after.empty()) << "the final result was never left";
  EXPECT_EQ(after.back(), flow::ScreenId::Battle);
  for (flow::ScreenId screen : after) {
    EXPECT_NE(screen, flow::ScreenId::ClosingScreen);
    EXPECT_NE(screen, flow::ScreenId::QuitConfirmation);
  }
}

}  // namespace

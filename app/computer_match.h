#pragma once
// Matches against the computer on the virtual clock: the replay engine with
// the computer between the game and the headless platform. Each key read
// lasts a frame of the window (1/60 s) and each exclusive-or put as long as
// in the window (contract::kPutTime), so the computer sees a battle pass at
// the pace it would in the window.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "computer/computer_platform.h"
#include "replay/replay.h"

namespace app {

inline constexpr contract::Nanos kReadTime{16'666'667};

struct MatchResult {
  int wins1 = 0;  // rounds won by player 1
  int wins2 = 0;
  contract::Nanos length{0};  // from the match's first battle to its final result

  // 1 or 2, or 0 for a tie (a match quit at equal rounds).
  int winner() const { return wins1 > wins2 ? 1 : wins2 > wins1 ? 2 : 0; }
};

// "match: player N won A-B", or "match: tied A-B".
std::string match_line(const MatchResult& result);

struct ComputerRun {
  computer::Players players;
  bool stop_at_final_result = false;  // end the run when a match has ended
  contract::Nanos time_limit{0};      // end the run at this virtual time (0: no limit)
  replay::ReadObserver on_read;       // as replay::run
  replay::ClockOptions clock;         // its put and read times are set here
  std::function<void(const MatchResult&)> on_match;  // at the end of every match
  battle::PassObserver on_battle_pass;               // as flow::Observer's
  // Layers to put under the computer, on the headless platform (a player at
  // the keyboard), and over it, under the game (one that watches both).
  std::function<contract::Platform&(backends::headless::HeadlessPlatform&)> below;
  std::function<contract::Platform&(contract::Platform&)> above;
};

struct ComputerOutcome {
  replay::Outcome outcome;
  std::vector<MatchResult> matches;
  long computer_keys = 0;
  contract::Nanos ended{0};  // the virtual time the run ended
};

// Runs `script` (the human's keys, or nothing for a demo) with the computer
// playing as `run.players` says. Throws as replay::run does.
ComputerOutcome play_computer(std::string_view script, const ComputerRun& run);

}  // namespace app

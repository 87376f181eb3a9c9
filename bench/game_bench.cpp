// The game's own heavy steps: drawing a battlefield, and a whole match
// replayed on the virtual clock from program start to the final result.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "battle/battle_state.h"
#include "battle/battlefield.h"
#include "display/display.h"
#include "replay/replay.h"
#include "tests/support/headless_display.h"

namespace {

void BattlefieldGeneration(benchmark::State& state) {
  test_support::HeadlessDisplay machine;
  display::Display& display = machine.display();
  battle::BattleState battle;
  for (auto _ : state) {
    state.PauseTiming();
    display.clear();
    state.ResumeTiming();
    // Every pass takes the next 534 fractions, so each draws a new field.
    battle::generate_battlefield(display, battle);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BattlefieldGeneration);

// Where the two tanks meet for each of the 50 hits of the match, one letter
// per field in the order the fields come up: R the top tank moves right ten
// times to x 300, L the bottom one left ten times to 200, M both five times
// to 250. Player 1 then fires. The fields are the same on every run, and R
// is the move except where a barrier covers x 300 (then 200, or 250 where
// both are covered).
constexpr std::string_view kMeetingPlaces =
    "RRRLRRRRRR"
    "RRRRRLRRRR"
    "MLLRRRRRRR"
    "RRRLRLRRRR"
    "RRLRRLRRRL";

// From the title menu "p", then ten hits by player 1 and "c" for each of
// the five rounds; the script runs out at the final result's first read.
std::string whole_match_script() {
  std::string script = "p";
  auto repeat = [&script](std::string_view key, int times) {
    for (int i = 0; i < times; ++i) script.append(" ").append(key);
  };
  for (std::size_t field = 0; field < kMeetingPlaces.size(); ++field) {
    switch (kMeetingPlaces[field]) {
      case 'R': repeat(".", 10); break;
      case 'L': repeat("4", 10); break;
      default:
        repeat(".", 5);
        repeat("4", 5);
        break;
    }
    repeat("space", 1);
    if (field % 10 == 9) repeat("c", 1);
  }
  return script;
}

bool reached_final_result(const replay::Outcome& outcome) {
  return outcome.screen == flow::ScreenId::FinalResult ||
         outcome.screen == flow::ScreenId::ClosingScreen || outcome.program_ended;
}

void WholeMatchReplay(benchmark::State& state) {
  const std::string script = whole_match_script();
  long reads = 0;
  std::string failure;  // outlives the run: the library may keep the pointer
  for (auto _ : state) {
    replay::Outcome outcome = replay::run(script);
    if (!reached_final_result(outcome)) {
      failure = std::string("the match ended on ") + flow::screen_name(outcome.screen);
      state.SkipWithError(failure.c_str());
      return;
    }
    reads = outcome.key_reads;
    benchmark::DoNotOptimize(outcome.pixels.data());
  }
  state.counters["key_reads"] = static_cast<double>(reads);
}
BENCHMARK(WholeMatchReplay)->Unit(benchmark::kMillisecond);

}  // namespace

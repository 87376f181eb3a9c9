// The computer's strength: matches on the virtual clock between the levels
// and two yardsticks (keys at random; walking to the other tank and firing,
// barriers or not), each from program start to its final result, with a
// different seed for every match and sides swapped for every other one.
//
//   build/bench/murgolax-tournament [--matches N] [--jobs J] [--pairing A,B ...]
//
// Prints, for each pairing, the share of matches each side won and the
// median and longest match on the virtual clock. A match that has not ended
// after kLimit counts for neither side and is reported as stalled.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/computer_match.h"
#include "computer/level.h"

namespace {

using computer::Level;

constexpr contract::Nanos kLimit = std::chrono::minutes(30);

struct Pairing {
  Level a;
  Level b;
};

struct Tally {
  int a_wins = 0;
  int b_wins = 0;
  int stalled = 0;
  std::vector<double> seconds;
};

std::optional<Level> level_named(const std::string& name) {
  for (Level level : {Level::Easy, Level::Normal, Level::Hard, Level::Random, Level::Walker}) {
    if (name == computer::level_name(level)) return level;
  }
  return std::nullopt;
}

// Match `index` of a pairing: A plays the top tank in even matches.
void play(const Pairing& pairing, int index, Tally& tally, std::mutex& lock) {
  app::ComputerRun run;
  const bool a_top = index % 2 == 0;
  run.players.top = a_top ? pairing.a : pairing.b;
  run.players.bottom = a_top ? pairing.b : pairing.a;
  run.players.seed = 1000 + static_cast<std::uint64_t>(index);
  run.stop_at_final_result = true;
  run.time_limit = kLimit;
  const app::ComputerOutcome outcome =
      app::play_computer("idle*" + std::to_string(input::kMaxReads), run);
  const std::lock_guard<std::mutex> hold(lock);
  if (outcome.matches.empty()) {
    ++tally.stalled;
  } else {
    const app::MatchResult& match = outcome.matches.front();
    const bool top_won = match.winner() == 1;
    ((top_won == a_top) ? tally.a_wins : tally.b_wins) += 1;
    tally.seconds.push_back(std::chrono::duration<double>(match.length).count());
  }
}

}  // namespace

int main(int argc, char** argv) {
  int matches = 200;
  int jobs = 4;
  std::vector<Pairing> pairings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--matches" && i + 1 < argc) {
      matches = std::atoi(argv[++i]);
    } else if (arg == "--jobs" && i + 1 < argc) {
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--pairing" && i + 1 < argc) {
      const std::string text = argv[++i];
      const std::size_t comma = text.find(',');
      const auto a = level_named(text.substr(0, comma));
      const auto b =
          comma == std::string::npos ? std::nullopt : level_named(text.substr(comma + 1));
      if (!a || !b) {
        std::fprintf(stderr, "murgolax-tournament: bad pairing '%s'\n", text.c_str());
        return 2;
      }
      pairings.push_back({*a, *b});
    } else {
      std::fprintf(stderr,
                   "usage: murgolax-tournament [--matches N] [--jobs J] [--pairing A,B ...]\n");
      return 2;
    }
  }
  if (pairings.empty()) {
    pairings = {
        {Level::Easy, Level::Random}, {Level::Normal, Level::Random}, {Level::Hard, Level::Random},
        {Level::Easy, Level::Walker}, {Level::Normal, Level::Walker}, {Level::Hard, Level::Walker},
        {Level::Normal, Level::Easy}, {Level::Hard, Level::Easy},     {Level::Hard, Level::Normal}};
  }
  std::printf("%-16s %8s %8s %8s %10s %10s\n", "pairing A-B", "A won", "B won", "stalled",
              "median s", "longest s");
  for (const Pairing& pairing : pairings) {
    Tally tally;
    std::atomic<int> next{0};
    std::mutex lock;
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
      workers.emplace_back([&] {
        for (int index = next++; index < matches; index = next++) play(pairing, index, tally, lock);
      });
    }
    for (std::thread& worker : workers) worker.join();
    std::sort(tally.seconds.begin(), tally.seconds.end());
    const double median = tally.seconds.empty() ? 0.0 : tally.seconds[tally.seconds.size() / 2];
    const double longest = tally.seconds.empty() ? 0.0 : tally.seconds.back();
    const std::string name =
        std::string(computer::level_name(pairing.a)) + "-" + computer::level_name(pairing.b);
    std::printf("%-16s %7.1f%% %7.1f%% %8d %10.1f %10.1f\n", name.c_str(),
                100.0 * tally.a_wins / matches, 100.0 * tally.b_wins / matches, tally.stalled,
                median, longest);
    std::fflush(stdout);
  }
  return 0;
}

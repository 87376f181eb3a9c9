// The computer's cost: on average over the key reads and puts of whole demo
// matches, the time the program spends in the computer's layer (its look at
// every screen, both tanks' decisions, its hand) and in the virtual clock's
// platform under it; and at single key reads, on real battle screens that
// change between reads as a battle's do (a tank moved), and, the worst case,
// a new field at every read.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "app/computer_match.h"
#include "backends/headless/headless.h"
#include "computer/computer_platform.h"
#include "contract/platform_layer.h"
#include "replay/replay.h"

namespace {

struct NoKeys final : contract::InputSink {
  void deliver(const contract::KeyEvent&) override { benchmark::ClobberMemory(); }
};

// Polls at key reads, the screen alternating between `a` and `b`, 1/60 s
// apart on the virtual clock.
void poll_between(benchmark::State& state, const replay::Outcome& a, const replay::Outcome& b) {
  backends::headless::HeadlessPlatform headless;
  headless.set_read_time(contract::Nanos(16'666'667));
  computer::ComputerPlatform computer(headless,
                                      {computer::Level::Hard, computer::Level::Normal, 1});
  NoKeys sink;
  const std::array<contract::ScreenView, 2> screens{
      contract::ScreenView{a.pixels.data(), &a.palette},
      contract::ScreenView{b.pixels.data(), &b.palette}};
  std::size_t i = 0;
  for (auto _ : state) {
    computer.poll(contract::Moment::KeyRead, sink, screens[i++ & 1]);
  }
}

void ComputerPollInBattle(benchmark::State& state) {
  poll_between(state, replay::run("P , ,"), replay::run("P , , ,"));
}
BENCHMARK(ComputerPollInBattle);

void ComputerPollNewField(benchmark::State& state) {
  poll_between(state, replay::run("P"), replay::run("P . . . . . . . . . . space"));
}
BENCHMARK(ComputerPollNewField);

// Times every call into the layers under it: the computer's and the
// headless platform's, whose virtual clock costs next to nothing.
class Stopwatch final : public contract::PlatformLayer {
 public:
  using PlatformLayer::PlatformLayer;
  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override {
    const auto start = std::chrono::steady_clock::now();
    inner().poll(moment, sink, screen);
    add(moment, std::chrono::steady_clock::now() - start);
  }
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override {
    const auto start = std::chrono::steady_clock::now();
    inner().wait_until(deadline, moment, sink, screen);
    add(moment, std::chrono::steady_clock::now() - start);
  }
  double seconds = 0;
  long calls = 0;

 private:
  void add(contract::Moment moment, std::chrono::steady_clock::duration took) {
    if (moment != contract::Moment::KeyRead && moment != contract::Moment::Put) return;
    seconds += std::chrono::duration<double>(took).count();
    ++calls;
  }
};

// Whole demo matches, hard against normal, a new seed each: the mean time
// per key read or put (the counter per_call, in seconds).
void ComputerInWholeMatches(benchmark::State& state) {
  double seconds = 0;
  long calls = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    app::ComputerRun run;
    run.players = {computer::Level::Hard, computer::Level::Normal, seed++};
    run.stop_at_final_result = true;
    std::optional<Stopwatch> stopwatch;
    run.above = [&](contract::Platform& computer) -> contract::Platform& {
      return stopwatch.emplace(computer);
    };
    app::play_computer("idle*1000000", run);
    seconds += stopwatch->seconds;
    calls += stopwatch->calls;
  }
  state.counters["per_call"] = benchmark::Counter(seconds / static_cast<double>(calls));
  state.counters["calls"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ComputerInWholeMatches)->Unit(benchmark::kMillisecond);

void ComputerPollAtTitle(benchmark::State& state) {
  const replay::Outcome title = replay::run("");
  poll_between(state, title, title);
}
BENCHMARK(ComputerPollAtTitle);

}  // namespace

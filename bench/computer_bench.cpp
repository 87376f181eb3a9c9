// The computer's cost at a key read: its look at the screen and both tanks'
// decisions, on real battle screens that change between reads as a battle's
// do (a tank moved), and, the worst case, a new field at every read.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "backends/headless/headless.h"
#include "computer/computer_platform.h"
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

void ComputerPollAtTitle(benchmark::State& state) {
  const replay::Outcome title = replay::run("");
  poll_between(state, title, title);
}
BENCHMARK(ComputerPollAtTitle);

}  // namespace

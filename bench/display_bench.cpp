// The display operations the game leans on, against a plain memset of the
// same 640x350 buffer where one is comparable.
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/display.h"
#include "tests/support/headless_display.h"

namespace {

// The value written cycles 0 to 15, and the wrap of the byte from 255 to 0 keeps that cycle
// unbroken. DoNotOptimize and ClobberMemory make the buffer count as read, so the compiler can't
// drop the memset as a dead store.
void Memset(benchmark::State& state) {
  display::Pixels buffer{};
  std::uint8_t value = 0;
  for (auto _ : state) {
    std::memset(buffer.data(), value++ & 15, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Memset);

void FullScreenFilledBox(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  int colour = 0;
  for (auto _ : state) {
    m.display().line(0, 0, 640, 350, colour++ & 15, display::Shape::FilledBox);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FullScreenFilledBox);

void Clear(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  for (auto _ : state) {
    m.display().clear();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Clear);

void FloodFillWholeScreen(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  int colour = 1;
  for (auto _ : state) {
    // The border colour 15 is nowhere on the screen, and the fill colour is
    // never the one already there: every pass repaints all 350 rows.
    colour = colour % 14 + 1;
    m.display().flood_fill(320, 175, colour, 15);
    benchmark::ClobberMemory();
  }
  // A fill that stopped early would pass for a fast one, so two opposite corners must hold the
  // last pass's colour.
  if (m.display().pixel(0, 0) != colour || m.display().pixel(639, 349) != colour) {
    state.SkipWithError("the fill did not cover the screen");
  }
}
BENCHMARK(FloodFillWholeScreen);

void FloodFillBarrier(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  m.display().line(0, 0, 640, 350, 6, display::Shape::FilledBox);
  for (auto _ : state) {
    // The outline in 0 must stand before the timed fill, which would otherwise spread over the
    // whole box of 6. The second fill, untimed, turns the inside back to 6, so each pass starts
    // from the same picture.
    state.PauseTiming();
    m.display().ellipse(218, 105, 20, 0, 0.4F);
    state.ResumeTiming();
    m.display().flood_fill(218, 105, 8, 0);
    state.PauseTiming();
    m.display().flood_fill(218, 105, 6, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(FloodFillBarrier);

void ExplosionEllipses(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  int colour = 4;
  for (auto _ : state) {
    // The radii run 10, 14 and so on to 78, which makes 18 ellipses a pass.
    for (int r = 10; r <= 80; r += 4)
      m.display().ellipse(320, 285, static_cast<float>(r), colour, 0.4F);
    // Switches between 4 and 0, so one pass draws the rings and the next draws over them in 0.
    colour ^= 4;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ExplosionEllipses);

void XorPutTankImage(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  m.display().line(80, 80, 120, 108, 14, display::Shape::FilledBox);
  // The image has to be captured before the clear below wipes the box it is taken from.
  display::Image tank = m.display().capture(80, 80, 120, 108);
  m.display().clear();
  for (auto _ : state) {
    // Exclusive-or undoes itself: odd passes put the tank on the screen, even ones remove it.
    m.display().xor_put(300, 250, tank);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(XorPutTankImage);

void TitleHullMacroStrings(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  for (auto _ : state) {
    m.display().plot(435, 312, 8);
    // Moves are relative to the point just plotted: from 435,312 E10 goes to 445,302, R150 to
    // 595,302 and F10 to 605,312.
    m.display().draw_macro("E10  R150 F10");
    m.display().plot(435, 317, 8);
    // U5 D5 draws the left edge and comes back; the rest ends at 605,312. B L1 then steps to
    // 604,312 without drawing, just inside the closed shape, where P8,8 fills up to the border
    // colour 8.
    m.display().draw_macro("U5 D5 E10  R150 F10 U5 B L1 P8,8");
    m.display().plot(445, 318, 8);
    m.display().draw_macro("E7 R136 F7 D5 G10 L130 H10 U5");
    m.display().plot(448, 318, 8);
    m.display().draw_macro("E5 R134 F5 D5 G7 L130 H7 U5 B L1 P8,8");
    // Clearing is left out of the time, but the next pass needs it: its fills would otherwise
    // start on areas already painted 8.
    state.PauseTiming();
    m.display().clear();
    state.ResumeTiming();
  }
}
BENCHMARK(TitleHullMacroStrings);

void StatusLinePrint(benchmark::State& state) {
  test_support::HeadlessDisplay m;
  for (auto _ : state) {
    m.display().locate(23, 2);
    m.display().print_integer(10, display::Ending::EndLine);
    m.display().locate(23, 77);
    m.display().print_integer(10, display::Ending::EndLine);
    m.display().locate(23, 10);
    m.display().print_number(0.0, display::Ending::Continue);
    m.display().print_text("/", display::Ending::Continue);
    m.display().print_number(0.0, display::Ending::Continue);
    m.display().print_text("           ", display::Ending::EndLine);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(StatusLinePrint);

}  // namespace

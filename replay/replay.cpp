#include "replay/replay.h"

#include "backends/headless/headless.h"

namespace replay {
namespace {

// Thrown from the feeder when a key read finds the script used up: unwinds
// the game from the read it is making.
struct ScriptDone {};

}  // namespace

Outcome run(std::string_view script, const ReadObserver& on_read, const flow::Observer& observer,
            const ClockOptions& clock, const Wrap& wrap) {
  ScriptPlayer player{std::string(script)};
  flow::ScreenId screen = flow::ScreenId::TitleMenu;
  const display::Display* shown = nullptr;  // set once the display exists

  backends::headless::HeadlessPlatform platform(
      [&](contract::Moment moment, backends::headless::HeadlessPlatform& headless) {
        const bool more = player.feed(moment, headless);
        if (moment == contract::Moment::KeyRead && on_read) on_read(*shown, screen);
        if (!more) throw ScriptDone{};
      });
  platform.set_put_time(clock.put_time);
  platform.set_read_time(clock.read_time);
  platform.on_time(clock.on_time);
  display::Display display(wrap ? wrap(platform) : platform);
  shown = &display;

  flow::Observer watching = observer;
  watching.on_enter = [&](flow::ScreenId entered) {
    screen = entered;
    if (observer.on_enter) observer.on_enter(entered);
  };

  Outcome outcome;
  try {
    flow::run_program(display, watching);
  } catch (const ScriptDone&) {
  } catch (const contract::QuitRequested&) {
  } catch (const display::ProgramEnd&) {
    // The display has been handed back, but its pixels still hold the
    // closing screen.
    outcome.program_ended = true;
  }
  outcome.screen = screen;
  outcome.key_reads = player.key_reads();
  outcome.pixels = display.pixels();
  outcome.palette = display.palette();
  return outcome;
}

}  // namespace replay

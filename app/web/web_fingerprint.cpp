#include "app/web/web_fingerprint.h"

#include <string>
#include <string_view>

#include "app/fingerprint.h"
#include "backends/headless/headless.h"
#include "display/display.h"
#include "flow/program.h"
#include "input/key_script_reader.h"

namespace {

// Thrown from the feeder when a key read finds the script used up.
struct ScriptDone {};

}  // namespace

// The game from its start on the headless platform, typed `script` (plain
// steps: keys and idle reads), until a read finds it used up; the hash of
// the screen there. The one function of the page's fingerprint that
// catches an exception (the build allows it here).
extern "C" __attribute__((noinline)) std::uint64_t murgolax_web_fingerprint_screen(
    const char* script, std::size_t size) {
  input::ScriptReader reader(std::string_view(script, size));
  input::Step step;
  std::int64_t idle = 0;
  backends::headless::HeadlessPlatform platform(
      [&](contract::Moment moment, backends::headless::HeadlessPlatform& headless) {
        if (moment != contract::Moment::KeyRead) return;
        if (idle > 0) {
          --idle;
          return;
        }
        if (!reader.next(step)) throw ScriptDone{};
        if (step.kind == input::Step::Kind::Key) headless.push_key(step.key);
        if (step.kind == input::Step::Kind::Idle) idle = step.reads - 1;
      });
  display::Display display(platform);
  try {
    flow::run_program(display);
  } catch (const ScriptDone&) {
  }
  const display::Pixels pixels = display.pixels();
  const display::Palette palette = display.palette();
  return contract::screen_hash({pixels.data(), &palette});
}

namespace app {

std::uint64_t web_game_fingerprint() {
  return fingerprint_of([](std::string_view script) {
    return murgolax_web_fingerprint_screen(script.data(), script.size());
  });
}

}  // namespace app

// A random key stream through the whole game on the headless platform: the
// game never raises a display error, never stalls and never crashes.
#include <cstdlib>

#include "flow/program.h"
#include "fuzz/fuzz_support.h"

namespace {
struct StreamEnd {};

// The input being run; the feeder of the one display reads from it.
fuzz::Bytes* input = nullptr;

void feed(contract::Moment moment, backends::headless::HeadlessPlatform& p) {
  if (moment == contract::Moment::Paused) {
    p.push_key("x");
    return;
  }
  if (moment != contract::Moment::KeyRead) return;
  fuzz::Bytes& in = *input;
  if (in.empty()) throw StreamEnd{};
  std::uint8_t b = in.byte();
  switch (b) {
    case 0: p.push_key(std::string{'\0', static_cast<char>(in.byte())}); break;  // an extended key
    case 1: p.push({contract::KeyEvent::Kind::Pause, {}}); break;
    case 2: p.push({contract::KeyEvent::Kind::Break, {}}); break;
    case 3: break;  // nothing typed
    default: p.push_key(std::string(1, static_cast<char>(b))); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static test_support::HeadlessDisplay machine(feed);
  fuzz::Bytes in(data, size);
  input = &in;
  machine.reset();
  display::Display& d = machine.display();
  try {
    flow::run_program(d);
  } catch (const StreamEnd&) {
  } catch (const display::ProgramEnd& end) {
    if (end.status != 0) std::abort();
  }
  // A display error or a stall escapes and is reported as a crash.
  fuzz::check_screen(d);
  return 0;
}

// Random pen commands from a random pen, colour and macro state: the string
// either draws or stops with one of the named errors, and never writes
// anything but colour numbers inside the screen.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  display::Display& d = fuzz::fresh_display();
  try {
    d.plot(in.int16(), in.int16(), in.byte());  // pen and drawing colour
    switch (in.byte() % 4) {                    // macro state left by an earlier string
      case 1: d.draw_macro("S" + std::to_string(in.range(1, 255))); break;
      case 2: d.draw_macro("TA" + std::to_string(in.range(-360, 360))); break;
      case 3: d.draw_macro("A" + std::to_string(in.range(0, 3))); break;
      default: break;
    }
  } catch (const display::Error&) {
    std::abort();  // the set-up itself is valid
  }
  std::string_view text = in.rest();
  for (int pass = 0; pass < 2; ++pass) {  // the second pass sees the state the first left
    try {
      d.draw_macro(text);
    } catch (const display::Error& e) {
      fuzz::check_error(e);
    }
    fuzz::check_screen(d);
  }
  return 0;
}

// Flood fills and ellipses on random screens with random arguments.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  display::Display& d = fuzz::fresh_display();
  // A screen of random boxes and lines, then random ellipses and fills.
  while (!in.empty()) {
    try {
      switch (in.byte() % 4) {
        case 0:
          d.line(in.int16(), in.int16(), in.int16(), in.int16(), in.byte() % 16,
                 static_cast<display::Shape>(in.byte() % 3));
          break;
        case 1: {
          float radius = static_cast<float>(in.int16()) / static_cast<float>(1 + in.byte() % 8);
          std::uint8_t aspect_byte = in.byte();
          if (aspect_byte == 0) {
            d.ellipse(in.int16(), in.int16(), radius, in.byte());
          } else {
            d.ellipse(in.int16(), in.int16(), radius, in.byte(),
                      static_cast<float>(aspect_byte) / 64.0F);
          }
          break;
        }
        case 2: d.flood_fill(in.range(-5, 645), in.range(-5, 355), in.byte(), in.byte()); break;
        default: d.flood_fill(in.range(0, 639), in.range(0, 349)); break;
      }
    } catch (const display::Error& e) {
      fuzz::check_error(e);
    }
    fuzz::check_state(d);
  }
  // A pixel that is no colour number stays one until something draws over
  // it, so once per input catches it, and an input cut short after the
  // operation that wrote it is among the inputs the fuzzer tries.
  fuzz::check_screen(d);
  return 0;
}

// Print items and the number formats: the text of a number is a sign, the
// digits and a blank, and reads back as the number to 16 significant digits.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/number_format.h"
#include "fuzz/fuzz_support.h"

namespace {

void check_number_text(double value, const std::string& text) {
  if (text.size() < 3 || text.back() != ' ') std::abort();
  if (text.front() != (std::signbit(value) && value != 0.0 ? '-' : ' ')) std::abort();
  std::string body = text.substr(1, text.size() - 2);
  for (char& c : body) {
    if (c == 'D') c = 'e';
  }
  // Read back in long double: 16 digits of the largest doubles round up past
  // the largest double (1.797693134862316D+308), where strtod would give
  // infinity.
  char* end = nullptr;
  std::string digits = body.front() == '.' ? "0" + body : body;
  long double back = std::strtold(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size()) std::abort();
  long double magnitude = std::fabs(static_cast<long double>(value));
  if (std::fabs(back - magnitude) > magnitude * 1e-15L + 1e-310L) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  display::Display& d = fuzz::fresh_display();
  while (!in.empty()) {
    try {
      switch (in.byte() % 5) {
        case 0: d.locate(in.range(0, 26), in.range(0, 81)); break;
        case 1: {
          std::uint64_t bits = 0;
          for (int i = 0; i < 8; ++i) bits = (bits << 8) | in.byte();
          double value;
          std::memcpy(&value, &bits, sizeof value);
          if (std::isfinite(value)) check_number_text(value, display::format_number(value));
          d.print_number(value,
                         in.byte() & 1 ? display::Ending::EndLine : display::Ending::Continue);
          break;
        }
        case 2:
          d.print_integer(in.int16(),
                          in.byte() & 1 ? display::Ending::EndLine : display::Ending::Continue);
          break;
        case 3: {
          std::string text(static_cast<std::size_t>(in.byte() % 200), ' ');
          for (char& c : text) c = static_cast<char>(in.byte());
          d.print_text(text, in.byte() & 1 ? display::Ending::EndLine : display::Ending::Continue);
          break;
        }
        default: d.set_colours(in.range(0, 16), std::nullopt); break;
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

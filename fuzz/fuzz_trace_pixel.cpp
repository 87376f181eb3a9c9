// Any text as the trace pixel's setting (MURGOLAX_TRACE_PIXEL): taken only
// as two decimal numbers within the screen, with a comma between and nothing
// else, and then giving that pixel's index.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backends/sdl/trace_pixel.h"
#include "contract/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> pixel = backends::sdl::parse_trace_pixel(text);
  if (!pixel) return 0;
  if (*pixel < 0 || *pixel >= contract::kScreenWidth * contract::kScreenHeight) std::abort();
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
    std::abort();
  }
  for (const char c : text) {
    if (c != ',' && (c < '0' || c > '9')) std::abort();
  }
  const int x = std::stoi(std::string(text.substr(0, comma)));
  const int y = std::stoi(std::string(text.substr(comma + 1)));
  if (*pixel != y * contract::kScreenWidth + x) std::abort();
  return 0;
}

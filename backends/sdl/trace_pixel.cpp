#include "backends/sdl/trace_pixel.h"

#include <charconv>

#include "contract/platform.h"

namespace backends::sdl {

namespace {

bool digit_at(std::string_view text, std::size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

}  // namespace

std::optional<int> parse_trace_pixel(std::string_view text) {
  // Digits first on both sides: no sign, no blank.
  const std::size_t comma_at = text.find(',');
  if (!digit_at(text, 0) || comma_at == std::string_view::npos || !digit_at(text, comma_at + 1)) {
    return std::nullopt;
  }
  const char* const end = text.data() + text.size();
  int x = -1;
  int y = -1;
  const auto [comma, x_error] = std::from_chars(text.data(), end, x);
  if (x_error != std::errc{} || comma == end || *comma != ',') return std::nullopt;
  const auto [rest, y_error] = std::from_chars(comma + 1, end, y);
  if (y_error != std::errc{} || rest != end) return std::nullopt;
  if (x < 0 || x >= contract::kScreenWidth || y < 0 || y >= contract::kScreenHeight)
    return std::nullopt;
  return y * contract::kScreenWidth + x;
}

}  // namespace backends::sdl

// State shared by all operations of the display layer.
#include "display/display.h"

#include <limits>

namespace display {

Display::Display(contract::Platform& platform) : platform_(platform) {}

std::int16_t coordinate(long value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    fail(kOverflow);
  }
  return static_cast<std::int16_t>(value);
}

void Display::require_graphics() const {
  if (!active_) fail(kIllegalFunctionCall);
}

std::uint8_t Display::colour_argument(std::optional<int> colour) const {
  // An omitted colour means the foreground, not the last drawing colour.
  if (!colour) return foreground_;
  // Tested before the clamp: 200 becomes 15, but 256 throws.
  if (*colour < 0 || *colour > 255) fail(kIllegalFunctionCall);
  return static_cast<std::uint8_t>(*colour > 15 ? 15 : *colour);
}

void Display::set_cursor(std::int16_t x, std::int16_t y) {
  // 128/256 puts the pen mid-pixel, dropping earlier remainders.
  cursor_ = GraphicsCursor{x, y, 128, 128};
}

// Palette and colour states survive; the cursor lands on (320, 175).
void Display::reset_state_for_clear() {
  canvas_.clear();
  set_cursor(kWidth / 2, kHeight / 2);
  macro_ = MacroState{};
  text_ = TextCursor{};
}

}  // namespace display

#pragma once
// Gamepads through the browser's Gamepad API: readings of the pads
// connected, taken by the backend when the program reads keys or waits
// (the API has no events for a pad's controls), into keystrokes through
// input::Pads, as the window's pads give them.
//
// Pure, fed plain readings, so it runs and is tested outside the browser.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "contract/controls.h"
#include "contract/key_event.h"
#include "input/key_repeat.h"
#include "input/pads.h"

namespace backends::web {

// One reading of a pad, in the API's standard layout.
struct PadReading {
  int index = 0;              // Gamepad.index
  std::uint32_t pressed = 0;  // bit i: buttons[i].pressed
  int stick = 0;              // axes[0] (the left stick's sideways travel) x 32767
  int trigger = 0;            // buttons[7].value (the right trigger) x 32767
};

// The standard layout's button of a pad control; none for the analogue
// ones (the stick's sides, the right trigger).
std::optional<int> standard_button(contract::PadControl control);
inline constexpr int kRightTriggerButton = 7;

class WebPads {
 public:
  // `repeats` is shared with the keyboard and outlives the pads.
  explicit WebPads(input::KeyRepeat& repeats) : pads_(repeats) {}

  // The pads connected at `t` (a pad missing since the last reading went);
  // appends the keystrokes their changes give.
  void read(const std::vector<PadReading>& readings, contract::Nanos t,
            std::vector<contract::KeyEvent>& out);
  bool empty() const { return pads_.empty(); }
  std::optional<contract::Player> player_of(int index) const { return pads_.player_of(index); }

 private:
  input::Pads pads_;
  std::vector<PadReading> last_;
};

}  // namespace backends::web

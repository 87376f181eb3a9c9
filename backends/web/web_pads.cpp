#include "backends/web/web_pads.h"

#include <algorithm>

namespace backends::web {

std::optional<int> standard_button(contract::PadControl control) {
  switch (control) {
    case contract::PadControl::DpadLeft: return 14;
    case contract::PadControl::DpadRight: return 15;
    case contract::PadControl::South: return 0;
    case contract::PadControl::Start: return 9;
    case contract::PadControl::Back: return 8;
    case contract::PadControl::West: return 2;
    case contract::PadControl::North: return 3;
    case contract::PadControl::East: return 1;
    case contract::PadControl::LeftShoulder: return 4;
    case contract::PadControl::StickLeft:
    case contract::PadControl::StickRight:
    case contract::PadControl::RightTrigger: break;
  }
  return std::nullopt;
}

void WebPads::read(const std::vector<PadReading>& readings, contract::Nanos t,
                   std::vector<contract::KeyEvent>& out) {
  for (const PadReading& was : last_) {
    const bool still = std::any_of(readings.begin(), readings.end(),
                                   [&](const PadReading& r) { return r.index == was.index; });
    if (!still) pads_.disconnect(was.index, t);
  }
  std::vector<PadReading> now;
  for (const PadReading& reading : readings) {
    // A pad listed twice in one reading counts once.
    if (std::any_of(now.begin(), now.end(),
                    [&](const PadReading& r) { return r.index == reading.index; }))
      continue;
    const auto before = std::find_if(last_.begin(), last_.end(),
                                     [&](const PadReading& r) { return r.index == reading.index; });
    const PadReading was = before == last_.end() ? PadReading{reading.index} : *before;
    pads_.connect(reading.index);
    for (const contract::PadBinding& binding : contract::kPadBindings) {
      const std::optional<int> button = standard_button(binding.control);
      if (!button) continue;
      const std::uint32_t bit = std::uint32_t{1} << *button;
      if ((reading.pressed & bit) != (was.pressed & bit))
        pads_.control(reading.index, binding.control, (reading.pressed & bit) != 0, t, out);
    }
    pads_.stick(reading.index, reading.stick, t, out);
    pads_.trigger(reading.index, reading.trigger, t, out);
    now.push_back(reading);
  }
  last_ = std::move(now);
}

}  // namespace backends::web

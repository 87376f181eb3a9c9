#include "input/pads.h"

#include <algorithm>

namespace input {

namespace {

constexpr int kPadSlots = 4096;

}  // namespace

int Pads::source(int id, contract::PadControl control) {
  const int slot = ((id % kPadSlots) + kPadSlots) % kPadSlots;
  return -1 - (slot * contract::kPadControls + static_cast<int>(control));
}

Pads::Pad* Pads::find(int id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

bool Pads::connected(int id) const {
  return std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
}

std::optional<contract::Player> Pads::player_of(int id) const {
  for (const Pad& pad : pads_) {
    if (pad.id == id) return pad.player;
  }
  return std::nullopt;
}

std::optional<contract::Player> Pads::connect(int id) {
  if (const Pad* known = find(id)) return known->player;
  std::optional<contract::Player> player;
  for (contract::Player p : contract::kPlayers) {
    if (std::none_of(pads_.begin(), pads_.end(), [p](const Pad& o) { return o.player == p; })) {
      player = p;
      break;
    }
  }
  pads_.push_back({id, player});
  return player;
}

std::optional<int> Pads::disconnect(int id, contract::Nanos t) {
  Pad* pad = find(id);
  if (pad == nullptr) return std::nullopt;
  for (const contract::PadBinding& binding : contract::kPadBindings)
    repeats_.release(source(id, binding.control), t);
  const std::optional<contract::Player> freed = pad->player;
  std::erase_if(pads_, [id](const Pad& p) { return p.id == id; });
  if (!freed) return std::nullopt;
  for (Pad& other : pads_) {
    if (!other.player) {
      other.player = freed;
      return other.id;
    }
  }
  return std::nullopt;
}

void Pads::control(int id, contract::PadControl control, bool down, contract::Nanos t,
                   std::vector<contract::KeyEvent>& out) {
  const Pad* pad = find(id);
  if (pad == nullptr || !pad->player) return;
  const contract::PadBinding& binding = contract::pad_binding(control);
  if (!binding.action) {
    if (down) out.push_back(contract::KeyEvent::keystroke(contract::KeyString(binding.key)));
    return;
  }
  const int src = source(id, control);
  if (!down) {
    repeats_.release(src, t);
    return;
  }
  const contract::KeyString key(contract::player_key(*pad->player, *binding.action));
  out.push_back(contract::KeyEvent::keystroke(key));
  repeats_.press(src, *pad->player, key, t);
}

void Pads::stick(int id, int value, contract::Nanos t, std::vector<contract::KeyEvent>& out) {
  Pad* pad = find(id);
  if (pad == nullptr) return;
  const int side = contract::stick_side(pad->stick, value);
  if (side == pad->stick) return;
  const auto control_of = [](int s) {
    return s < 0 ? contract::PadControl::StickLeft : contract::PadControl::StickRight;
  };
  const int was = pad->stick;
  pad->stick = side;
  if (was != 0) control(id, control_of(was), false, t, out);
  if (side != 0) control(id, control_of(side), true, t, out);
}

void Pads::trigger(int id, int value, contract::Nanos t, std::vector<contract::KeyEvent>& out) {
  Pad* pad = find(id);
  if (pad == nullptr) return;
  const bool pulled = contract::trigger_pulled(pad->trigger, value);
  if (pulled == pad->trigger) return;
  pad->trigger = pulled;
  control(id, contract::PadControl::RightTrigger, pulled, t, out);
}

}  // namespace input

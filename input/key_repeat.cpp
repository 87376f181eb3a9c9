#include "input/key_repeat.h"

#include <algorithm>

namespace input {

KeyRepeat::KeyRepeat(RepeatTiming timing, Mode mode) : timing_(timing), mode_(mode) {
  // A zero or negative interval would hand out repeats without end.
  timing_.interval = std::max(timing_.interval, contract::Nanos(1'000'000));
  timing_.delay = std::max(timing_.delay, contract::Nanos(0));
}

int KeyRepeat::holder(int source) const {
  for (std::size_t i = 0; i < players_.size(); ++i) {
    for (const Held& h : players_[i].held) {
      if (h.source == source) return static_cast<int>(i);
    }
  }
  return -1;
}

bool KeyRepeat::holds(int source) const {
  return holder(source) >= 0;
}

void KeyRepeat::press(int source, contract::Player player, contract::KeyString key,
                      contract::Nanos t) {
  if (mode_ == Mode::SingleKey) player = contract::Player::One;
  if (holds(source)) release(source, t);
  PlayerKeys& p = players_[contract::index_of(player)];
  p.held.push_back({source, std::move(key), t, false});
  p.next = t + timing_.delay;
}

void KeyRepeat::release(int source, contract::Nanos t) {
  const int index = holder(source);
  if (index < 0) return;
  PlayerKeys* p = &players_[static_cast<std::size_t>(index)];
  const bool was_repeating = p->held.back().source == source;
  std::erase_if(p->held, [source](const Held& h) { return h.source == source; });
  if (p->held.empty() || p->held.back().silent) {
    p->next = contract::kForever;
  } else if (was_repeating) {
    p->next = std::max(t + timing_.interval, p->held.back().pressed + timing_.delay);
  }
}

void KeyRepeat::release_all() {
  for (PlayerKeys& p : players_) {
    p.held.clear();
    p.next = contract::kForever;
  }
}

void KeyRepeat::keystroke(int source, const contract::KeyEvent& event, contract::Nanos t) {
  if (event.kind == contract::KeyEvent::Kind::Pause) stop_repeats();
  if (event.kind != contract::KeyEvent::Kind::Key) return;
  if (const std::optional<contract::Player> player = contract::battle_key_player(event.key))
    press(source, *player, event.key, t);
}

void KeyRepeat::stop_repeats() {
  for (PlayerKeys& p : players_) {
    for (Held& h : p.held) h.silent = true;
    p.next = contract::kForever;
  }
}

void KeyRepeat::take_due(contract::Nanos t, std::vector<TimedKey>& out) {
  for (PlayerKeys& p : players_) {
    if (p.next == contract::kForever || t - p.next <= kMaxLate) continue;
    // Skip whole intervals so that the first repeat left is at most kMaxLate old.
    const auto missed = (t - p.next - kMaxLate) / timing_.interval + 1;
    p.next += missed * timing_.interval;
  }
  for (;;) {
    PlayerKeys* first = nullptr;
    for (PlayerKeys& p : players_) {
      if (p.next <= t && (first == nullptr || p.next < first->next)) first = &p;
    }
    if (first == nullptr) return;
    out.push_back({first->next, first->held.back().key});
    first->next += timing_.interval;
  }
}

contract::Nanos KeyRepeat::next_due() const {
  return std::min(players_[0].next, players_[1].next);
}

}  // namespace input

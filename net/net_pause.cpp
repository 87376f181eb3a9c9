#include "net/net_pause.h"

namespace net {

void PauseRule::deliver(Player side, const contract::KeyEvent& event,
                        contract::InputSink& program) {
  using Kind = contract::KeyEvent::Kind;
  if (paused_by_ && *paused_by_ != side && event.kind != Kind::Shift) {
    if (held_.size() < kMaxHeld) held_.push_back(event);
    return;
  }
  if (event.kind == Kind::Pause && !paused_by_) {
    const auto now = clock_();
    const auto last = last_pause_.find(side);
    if (last != last_pause_.end() && now - last->second < kPauseGap) return;
    last_pause_[side] = now;
    paused_by_ = side;
    program.deliver(event);
    return;
  }
  program.deliver(event);
  if (paused_by_ && (event.kind == Kind::Key || event.kind == Kind::Break)) {
    // The pause is over: what the other side typed comes now, and may
    // itself be a pause of that side.
    paused_by_.reset();
    std::vector<contract::KeyEvent> held = std::move(held_);
    held_.clear();
    const Player other = side == Player::One ? Player::Two : Player::One;
    for (const contract::KeyEvent& e : held) deliver(other, e, program);
  }
}

}  // namespace net

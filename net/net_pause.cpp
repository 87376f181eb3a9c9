#include "net/net_pause.h"

namespace net {

void PauseRule::deliver(contract::Player player, const contract::KeyEvent& event,
                        contract::InputSink& program) {
  using Kind = contract::KeyEvent::Kind;
  if (paused_by_ && *paused_by_ != player && event.kind != Kind::Shift) {
    if (held_.size() < kMaxHeld) held_.push_back(event);
    return;
  }
  if (event.kind == Kind::Pause && !paused_by_) {
    const auto now = clock_();
    const auto last = last_pause_.find(player);
    if (last != last_pause_.end() && now - last->second < kPauseGap) return;
    last_pause_[player] = now;
    paused_by_ = player;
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
    for (const contract::KeyEvent& e : held) deliver(contract::other(player), e, program);
  }
}

}  // namespace net

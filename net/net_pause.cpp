#include "net/net_pause.h"

#include <algorithm>

namespace net {

namespace {

using Kind = contract::KeyEvent::Kind;

// Whether `event` takes a place in the program's key queue.
bool queued(const contract::KeyEvent& event) {
  return (event.kind == Kind::Key || event.kind == Kind::Lock) && !event.key.empty();
}

bool ends_pause(const contract::KeyEvent& event) {
  return event.kind == Kind::Key || event.kind == Kind::Break;
}

}  // namespace

std::chrono::milliseconds PauseRule::paused_for() const {
  if (!paused_by_) return {};
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - paused_at_);
}

bool PauseRule::held(const Typed& typed) const {
  if (!paused_by_ || typed.player == *paused_by_ || typed.event.kind == Kind::Shift) return false;
  // The other side's key ends a pause that had lasted its most when it came.
  return !(ends_pause(typed.event) && typed.at - paused_at_ >= most_);
}

bool PauseRule::apply(const Typed& typed, contract::InputSink& program) {
  const contract::KeyEvent& event = typed.event;
  if (event.kind == Kind::Pause && !paused_by_) {
    const auto free = free_at_.find(typed.player);
    if (free != free_at_.end() && typed.at < free->second) return false;
    free_at_[typed.player] = typed.at + kPauseGap;
    paused_by_ = typed.player;
    paused_at_ = typed.at;
    program.deliver(event);
    return false;
  }
  program.deliver(event);
  if (paused_by_ && ends_pause(event)) {
    // The key was the pause's, taken away with it. A side whose pause the
    // other had to end pauses again only once the other has played as long.
    if (typed.player != *paused_by_) free_at_[*paused_by_] = typed.at + most_;
    paused_by_.reset();
    return true;
  }
  if (!paused_by_ && queued(event) && room_ > 0) --room_;
  return false;
}

void PauseRule::deliver(contract::Player player, const contract::KeyEvent& event,
                        contract::InputSink& program) {
  if (waiting_.size() == kMaxWaiting) return;
  waiting_.push_back({player, event, clock_()});
  release(program);
}

void PauseRule::read(const contract::KeyString& key) {
  room_ = key.empty() ? contract::kKeyQueueSize : std::min(room_ + 1, contract::kKeyQueueSize);
}

void PauseRule::release(contract::InputSink& program) {
  for (auto at = waiting_.begin(); at != waiting_.end();) {
    if (held(*at)) {
      at->held = true;
      ++at;
      continue;
    }
    // What waited, and what is behind it, waits for room; a key typed when
    // nothing waited goes at once, as on one machine.
    const bool first_typed = at == waiting_.begin() && !at->held;
    if (!paused_by_ && queued(at->event) && room_ == 0 && !first_typed) return;
    const Typed typed = *at;
    at = waiting_.erase(at);
    // Once a pause ends, what waited for it comes first.
    if (apply(typed, program)) at = waiting_.begin();
  }
}

}  // namespace net

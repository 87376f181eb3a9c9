#include "computer/hand.h"

#include <utility>

namespace computer {

std::int64_t Hand::press(contract::KeyString key, bool with_next) {
  held_.push_back({std::move(key), next_id_, with_next});
  return next_id_++;
}

std::size_t Hand::ready() const {
  // Up to the last key that ends a movement or stands alone: from the back,
  // past the keys of a movement still being pressed.
  for (std::size_t n = held_.size(); n > 0; --n) {
    if (!held_[n - 1].with_next) return n;
  }
  return 0;
}

std::vector<std::int64_t> Hand::drop_held() {
  std::vector<std::int64_t> ids;
  for (const Key& key : held_) ids.push_back(key.id);
  held_.clear();
  return ids;
}

void Hand::typed() {
  if (waiting_ < contract::kKeyQueueSize) ++waiting_;
}

void Hand::read(bool took) {
  ++reads_;
  if (!took) {
    // Nothing waited, whatever the count said: a key of ours it counted
    // never reached the queue.
    waiting_ = 0;
    if (!queued_.empty()) settled_ = queued_.back().id;
    queued_.clear();
    return;
  }
  if (waiting_ > 0) --waiting_;
  for (Queued& q : queued_) --q.place;
  while (!queued_.empty() && queued_.front().place == 0) {
    settled_ = queued_.front().id;
    queued_.pop_front();
  }
}

bool Hand::first_waiting(std::int64_t& id, std::size_t& ahead) const {
  if (queued_.empty()) return false;
  id = queued_.front().id;
  ahead = queued_.front().place - 1;
  return true;
}

}  // namespace computer

#include "net/send_policy.h"

namespace net {

std::optional<Reads> SendPolicy::read(const contract::KeyString& key, Clock::time_point now) {
  ++reads_;
  empty_in_a_row_ = key.empty() ? empty_in_a_row_ + 1 : 0;
  if (!key.empty()) {
    runs_.push_back({empties_, key});
    empties_ = 0;
    return flush();
  }
  if (empties_ == 0 && runs_.empty()) pending_since_ = now;
  if (++empties_ == kMaxEmptyRun) {
    runs_.push_back({empties_, ""});
    empties_ = 0;
  }
  if (runs_.size() == kMaxRuns) return flush();
  return std::nullopt;
}

SendPolicy::Send SendPolicy::poll(const Poll& poll, Clock::time_point now) {
  const bool wait_for_key = poll.key_typed && !poll.in_flight;
  Send send;
  if (!wait_for_key && (now - pending_since_ >= kRunFlush || (!poll.key_read && !poll.in_flight))) {
    send.reads = flush();
  }
  if (poll.key_read && !wait_for_key && now - last_check_ >= kCheckEvery) {
    if (!send.reads) send.reads = flush();
    send.check = true;
    last_check_ = now;
  }
  return send;
}

std::optional<Reads> SendPolicy::flush() {
  if (empties_ > 0) {
    runs_.push_back({empties_, ""});
    empties_ = 0;
  }
  if (runs_.empty()) return std::nullopt;
  Reads reads{sent_, std::move(runs_)};
  runs_.clear();
  sent_ = reads_;
  return reads;
}

}  // namespace net

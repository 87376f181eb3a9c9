#include "replay/timed_reads.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace replay {
namespace {

using contract::Nanos;

Nanos from_ms(std::int64_t ms) {
  return std::chrono::milliseconds(ms);
}

}  // namespace

TimedReads::TimedReads(std::string_view text, std::optional<Nanos> untimed_gap)
    : reader_(text), gap_(untimed_gap) {}

std::optional<Nanos> TimedReads::end_time() const {
  if (!reader_.trailer()) return std::nullopt;
  return from_ms(reader_.trailer()->ms);
}

// A missing time stays missing; 300 ms after a read at 500 ms becomes 500 ms.
std::optional<Nanos> TimedReads::after_last(std::optional<Nanos> at) const {
  if (at && last_) return std::max(*at, *last_);
  return at;
}

bool TimedReads::next_step(input::Step& step, std::vector<std::string>* shots) {
  // Shots found while looking ahead belong to the step looked at, or to the
  // end.
  for (std::string& path : ahead_shots_) shots->push_back(std::move(path));
  ahead_shots_.clear();
  if (have_ahead_) {
    have_ahead_ = false;
    step = std::move(ahead_);
    return true;
  }
  while (reader_.next(step)) {
    if (step.kind != input::Step::Kind::Shot) return true;
    shots->push_back(std::move(step.path));
  }
  return false;
}

bool TimedReads::next(TimedRead& read) {
  read = TimedRead{};
  if (run_left_ == 0) {
    input::Step step;
    if (!next_step(step, &read.shots)) return false;
    std::optional<Nanos> first;
    if (step.at_ms >= 0) {
      first = from_ms(step.at_ms);
    } else if (gap_) {
      first = last_.value_or(Nanos{0}) + *gap_;
    }
    first = after_last(first);
    if (step.kind != input::Step::Kind::Idle) {
      read.kind = step.kind;
      read.key = std::move(step.key);
      read.at = first;
      if (first) last_ = first;
      return true;
    }
    run_reads_ = step.reads;
    run_left_ = step.reads;
    run_start_ = first;
    run_end_.reset();
    std::vector<std::string> found;
    have_ahead_ = next_step(ahead_, &found);
    ahead_shots_ = std::move(found);
    if (have_ahead_ && ahead_.at_ms >= 0) run_end_ = from_ms(ahead_.at_ms);
    if (!have_ahead_) run_end_ = end_time();
  }
  const std::int64_t k = run_reads_ - run_left_;
  --run_left_;
  read.kind = input::Step::Kind::Idle;
  if (run_start_ && run_end_ && *run_end_ >= *run_start_) {
    const double span = static_cast<double>((*run_end_ - *run_start_).count());
    read.at = *run_start_ + Nanos(static_cast<std::int64_t>(span * static_cast<double>(k) /
                                                            static_cast<double>(run_reads_)));
  } else if (run_start_ && gap_) {
    read.at = *run_start_ + *gap_ * k;
  } else if (k == 0) {
    read.at = run_start_;
  }
  if (read.at) last_ = read.at;
  return true;
}

}  // namespace replay

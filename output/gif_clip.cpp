#include "output/gif_clip.h"

#include <algorithm>

namespace output {
namespace {

// A time on the GIF's scale of hundredths of a second, rounded to nearest.
long centiseconds(contract::Nanos t) {
  return (t.count() + 5'000'000) / 10'000'000;
}

}  // namespace

void GifClip::start(contract::ScreenView screen, contract::Nanos t) {
  if (started_) return;
  started_ = true;
  pending_.copy(screen);
  pending_at_ = t;
  first_ = t;
  written_cs_ = centiseconds(t);
  first_cs_ = written_cs_;
}

void GifClip::emit(contract::ScreenView screen, contract::Nanos t) {
  // Delays are rounded on the clip's own time line, so that rounding does
  // not add up over thousands of frames.
  const long until = centiseconds(t);
  // A GIF delay holds at most 655.35 s: a longer picture (a long pause) is
  // the same picture again, as often as it takes.
  while (until - written_cs_ > kLongestDelay) {
    writer_.add_frame(pending_.view(), static_cast<int>(kLongestDelay));
    written_cs_ += kLongestDelay;
  }
  writer_.add_frame(pending_.view(), static_cast<int>(until - written_cs_));
  written_cs_ = until;
  pending_.copy(screen);
  pending_at_ = t;
}

void GifClip::shown(contract::ScreenView screen, contract::Nanos from, contract::Nanos to) {
  if (!started_ || stopped_) return;
  const contract::Nanos at = std::max(from, pending_at_ + kFramePeriod);
  if (at < to && !pending_.same_as(screen)) emit(screen, at);
}

void GifClip::stop(contract::ScreenView screen, contract::Nanos t) {
  if (!started_ || stopped_) return;
  stopped_ = true;
  if (!pending_.same_as(screen)) emit(screen, std::max(t, pending_at_ + kFramePeriod));
  end_ = std::max(t, pending_at_ + kLastHold);
  emit(screen, end_);
  writer_.finish();
}

}  // namespace output

#include "replay/watch.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace replay {
namespace {

using contract::KeyEvent;
using contract::kForever;
using contract::Moment;
using contract::Nanos;

// The longest stretch of watch time converted at once: keeps the arithmetic
// far from overflowing; a longer wait just goes round again.
constexpr Nanos kLongestStretch = std::chrono::hours(1);

}  // namespace

WatchPlatform::WatchPlatform(contract::Platform& inner, std::string recording)
    : PlatformLayer(inner),
      text_(std::move(recording)),
      reads_(text_, kUntimedRead),
      real_base_(inner.now()) {
  input::count_reads(text_);  // the whole recording is checked before it plays
}

Nanos WatchPlatform::now() {
  if (paused_) return watch_base_;
  return watch_base_ + (inner().now() - real_base_) * halves_ / 2;
}

void WatchPlatform::rebase() {
  watch_base_ = now();
  real_base_ = inner().now();
}

Nanos WatchPlatform::real_of(Nanos watch_time) {
  if (watch_time == kForever) return kForever;
  const Nanos stretch = std::clamp(watch_time - watch_base_, Nanos{0}, kLongestStretch);
  // Rounded up, so that the watch clock has reached `watch_time` then.
  return real_base_ + (stretch * 2 + Nanos{halves_ - 1}) / halves_;
}

void WatchPlatform::on_typed(const KeyEvent& event) {
  if (holding_end_) {
    if ((event.kind == KeyEvent::Kind::Key && !event.key.empty()) ||
        event.kind == KeyEvent::Kind::Pause || event.kind == KeyEvent::Kind::Break) {
      end_key_ = true;
    }
    return;
  }
  if (event.kind != KeyEvent::Kind::Key) return;
  const std::string& key = event.key;
  if (key == " ") {
    rebase();
    paused_ = !paused_;
  } else if (key == "+" || key == "=") {
    rebase();
    halves_ = std::min(halves_ * 2, 16);
  } else if (key == "-") {
    rebase();
    halves_ = std::max(halves_ / 2, 1);
  } else if (key == "\x1b") {
    escape_ = true;
  }
}

void WatchPlatform::obey_typed_keys() {
  for (;;) {
    if (escape_) {
      stopping_ = true;
      throw contract::QuitRequested{};
    }
    if (!paused_) return;
    inner().wait_until(kForever, Moment::Paused, typed_, screen_);
  }
}

void WatchPlatform::hold_until_key() {
  holding_end_ = true;
  end_key_ = false;
  while (!end_key_) inner().wait_until(kForever, Moment::Paused, typed_, screen_);
}

bool WatchPlatform::next_read(contract::KeyString& key, Nanos& due) {
  TimedRead read;
  if (!reads_.next(read)) return false;
  // A `pause K` read returns nothing: K ended the pause.
  key = read.kind == input::Step::Kind::Key ? std::move(read.key) : contract::KeyString();
  due = read.at.value_or(Nanos{0});  // every read is timed, given the gap
  return true;
}

void WatchPlatform::poll(Moment moment, contract::InputSink& sink, contract::ScreenView screen) {
  screen_ = screen;
  if (moment != Moment::KeyRead) {
    inner().poll(moment, typed_, screen);
    obey_typed_keys();
    return;
  }
  contract::KeyString key;
  Nanos due{0};
  if (!next_read(key, due)) {
    hold_until_key();
    stopping_ = true;
    throw contract::QuitRequested{};
  }
  // Always once through the wrapped platform, which shows the screen and
  // takes the typed keys; then again until the read is due.
  do {
    inner().wait_until(std::max(real_of(due), inner().now()), Moment::KeyRead, typed_, screen);
    obey_typed_keys();
  } while (now() < due);
  if (!key.empty()) sink.deliver(KeyEvent::keystroke(std::move(key)));
}

void WatchPlatform::wait_until(Nanos deadline, Moment moment, contract::InputSink& sink,
                               contract::ScreenView screen) {
  static_cast<void>(sink);  // nothing reaches the program but the recorded reads
  screen_ = screen;
  if (deadline == kForever) {
    inner().wait_until(kForever, moment, typed_, screen);
    obey_typed_keys();
    return;
  }
  do {
    inner().wait_until(std::max(real_of(deadline), inner().now()), moment, typed_, screen);
    obey_typed_keys();
  } while (now() < deadline);
}

void WatchPlatform::close() {
  if (!stopping_ && screen_.pixels != nullptr) {
    stopping_ = true;
    try {
      hold_until_key();
    } catch (const contract::QuitRequested&) {
      // The window was closed meanwhile.
    }
  }
  inner().close();
}

}  // namespace replay

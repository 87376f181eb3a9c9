#pragma once
// The frames of an animated GIF, taken from a run on the virtual clock as a
// display refreshing 50 times a second would show them: a new frame when the
// screen has changed and at least one frame period has passed since the last
// one; a picture that lasts less than that between two frames is not seen,
// as in the window. Each frame's delay is the virtual time until the next.

#include "contract/platform.h"
#include "output/gif_writer.h"

namespace output {

class GifClip {
 public:
  static constexpr contract::Nanos kFramePeriod{20'000'000};
  // The last picture stays at least this long, so that it is seen before the
  // animation starts again or ends.
  static constexpr contract::Nanos kLastHold{1'000'000'000};

  explicit GifClip(GifWriter& writer) : writer_(writer) {}

  // The clip begins at `t` with `screen`.
  void start(contract::ScreenView screen, contract::Nanos t);
  // `screen` shows from `from` until `to` (called whenever time passes).
  void shown(contract::ScreenView screen, contract::Nanos from, contract::Nanos to);
  // The clip ends at `t`, with `screen` as its last picture, and the file is
  // finished. Throws GifError when it cannot be written.
  void stop(contract::ScreenView screen, contract::Nanos t);

  bool started() const { return started_; }
  bool stopped() const { return stopped_; }
  // The longest delay a GIF frame holds: 65535 hundredths of a second.
  static constexpr long kLongestDelay = 65535;

  // Virtual time from the first frame to the end of the last one.
  contract::Nanos length() const { return end_ - first_; }
  // How long the GIF plays, in hundredths of a second: its frames' delays.
  long played_centiseconds() const { return written_cs_ - first_cs_; }

 private:
  // The pending frame goes out, shown until `t`, and `screen` is pending from `t`.
  void emit(contract::ScreenView screen, contract::Nanos t);

  GifWriter& writer_;
  bool started_ = false;
  bool stopped_ = false;
  contract::ScreenCopy pending_;  // the last screen taken, written once its delay is known
  contract::Nanos pending_at_{0};
  long written_cs_ = 0;  // the clip's time line, in hundredths of a second, written up to
  long first_cs_ = 0;    // where it began
  contract::Nanos first_{0};
  contract::Nanos end_{0};
};

}  // namespace output

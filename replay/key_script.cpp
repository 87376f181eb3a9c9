/*
 * Answers a headless platform's key reads from a script. A read first uses up the idle run in
 * progress; otherwise it takes steps from the reader, writing shots on the way, until one accounts
 * for the read. A pause step keeps back its ending key, which goes out at the next Paused moment.
 */
#include "replay/key_script.h"

#include <utility>

#include "output/png_writer.h"

namespace replay {

using platform::KeyEvent;

ScriptPlayer::ScriptPlayer(std::string text)
    : text_(std::move(text)), reader_(text_), reads_left_(count_reads(text_)) {}

bool ScriptPlayer::feed(platform::Moment moment, platform::HeadlessPlatform& platform) {
  if (moment == platform::Moment::Paused) {
    if (ending_pause_) {
      ending_pause_ = false;
      platform.push_key(std::move(pause_end_));
    }
    return true;
  }
  if (moment != platform::Moment::KeyRead) return true;
  ++key_reads_;
  if (idle_left_ > 0) {
    --idle_left_;
    --reads_left_;
    return true;
  }
  Step step;
  while (reader_.next(step)) {
    switch (step.kind) {
      case Step::Kind::Shot: {
        const platform::ScreenView* screen = platform.last_screen();
        if (screen == nullptr) throw std::runtime_error("no screen to write to " + step.path);
        platform::write_png(step.path, *screen);
        continue;  // the same read goes on with the next step
      }
      // The current read is the first of the run, so a step of 3 reads leaves 2 for the calls that
      // follow.
      case Step::Kind::Idle: idle_left_ = step.reads - 1; break;
      case Step::Kind::Key: platform.push_key(std::move(step.key)); break;
      case Step::Kind::Pause:
        platform.push(KeyEvent{KeyEvent::Kind::Pause, {}});
        ending_pause_ = true;
        pause_end_ = std::move(step.key);
        break;
    }
    --reads_left_;
    return true;
  }
  return false;
}

}  // namespace replay

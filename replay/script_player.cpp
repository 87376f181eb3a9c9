#include "replay/script_player.h"

#include <stdexcept>
#include <utility>

#include "contract/shown_text.h"
#include "output/png_writer.h"

namespace replay {

using contract::KeyEvent;

ScriptPlayer::ScriptPlayer(std::string text)
    : text_(std::move(text)), reads_(text_), reads_left_(input::count_reads(text_)) {}

bool ScriptPlayer::feed(contract::Moment moment, backends::headless::HeadlessPlatform& platform) {
  if (moment == contract::Moment::Paused) {
    if (ending_pause_) {
      ending_pause_ = false;
      platform.push_key(std::move(pause_end_));
    }
    return true;
  }
  if (moment != contract::Moment::KeyRead) return true;
  ++key_reads_;
  TimedRead read;
  const bool more = reads_.next(read);
  if (const auto at = more ? read.at : reads_.end_time()) platform.advance_to(*at);
  for (const std::string& path : read.shots) {
    const contract::ScreenView* screen = platform.last_screen();
    if (screen == nullptr)
      throw std::runtime_error("no screen to write to " + contract::shown_path(path));
    output::write_png(path, *screen);
  }
  if (!more) return false;
  switch (read.kind) {
    case input::Step::Kind::Key: platform.push_key(std::move(read.key)); break;
    case input::Step::Kind::Pause:
      platform.push(KeyEvent{KeyEvent::Kind::Pause, {}});
      ending_pause_ = true;
      pause_end_ = std::move(read.key);
      break;
    default: break;  // an idle read finds nothing
  }
  --reads_left_;
  return true;
}

}  // namespace replay

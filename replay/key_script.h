#pragma once
// Key scripts: a keyboard typed ahead of time, played into the headless
// platform one token per non-blocking key read.
//
// A script is a text of tokens separated by whitespace. Each key read takes
// tokens in order:
//   shot:PATH  writes the screen the read was handed as a PNG to PATH; the
//              same read goes on with the next token
//   idle       the read finds no key and returns ""
//   X          one printable non-blank ASCII character: that key (case matters)
//   space      the space bar, " "
//   chr:N      the one-byte key string of code N, N = 0..255 in decimal
//   ext:N      the two-byte key string NUL, N (a key without a character)
//   pause K    Ctrl+Num Lock arriving just before the read, then the key
//              token K typed while paused. The read enters the pause, K ends
//              it and is taken away by it, so the read itself returns "".
// So every read uses exactly one `idle`, key or `pause K` step, after any
// number of shots. Tokens are checked when the script is parsed, before
// anything runs.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/key_event.h"

namespace replay {

// A script that cannot be played; the message names the offending token.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Step {
  enum class Kind { Shot, Idle, Key, Pause };
  Kind kind = Kind::Idle;
  std::string path;         // Shot: the file to write
  platform::KeyString key;  // Key: the key typed; Pause: the key that ends the pause

  bool operator==(const Step&) const = default;
};

using Script = std::vector<Step>;

// Throws ScriptError for an unknown token, a shot without a path, a code
// outside 0..255, or a `pause` not followed by a key token.
Script parse_script(std::string_view text);

// Plays a script as the keyboard of a HeadlessPlatform: hand feed() every
// moment the platform's feeder sees.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(Script script);

  // At a key read: takes the shots and the one step for this read and queues
  // its events on `platform`. While paused: queues the key that ends a pause
  // this player started. Returns false when a key read finds no step left
  // (shots before that point are still written); the read then gets "".
  // Throws std::runtime_error when a shot cannot be written.
  bool feed(platform::Moment moment, platform::HeadlessPlatform& platform);

  // Key reads seen so far, the one that found the script used up included.
  long key_reads() const { return key_reads_; }
  bool used_up() const { return next_ == script_.size(); }

 private:
  Script script_;
  std::size_t next_ = 0;
  long key_reads_ = 0;
  bool ending_pause_ = false;  // the pause key went out; its ending key waits
  platform::KeyString pause_end_;
};

}  // namespace replay

#pragma once
// Key scripts played into the headless platform: the token language and its
// reader are input/key_script_reader.h, shared with the browser page's test
// mode; here is the player.

#include <cstdint>
#include <string>

#include "backends/headless/headless.h"
#include "contract/key_event.h"
#include "input/key_script_reader.h"

namespace replay {

using platform::count_reads;
using platform::Ending;
using platform::kMaxMillis;
using platform::kMaxReads;
using platform::kRecordingMagic;
using platform::kTokenLanguage;
using platform::parse_script;
using platform::Script;
using platform::ScriptError;
using platform::ScriptReader;
using platform::Step;
using platform::token_for;

// Plays a script as the keyboard of a HeadlessPlatform: hand feed() every
// moment the platform's feeder sees.
class ScriptPlayer {
 public:
  // Checks the whole script first: throws ScriptError.
  explicit ScriptPlayer(std::string text);
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  // At a key read: takes the shots and the one step for this read and queues
  // its events on `platform`. While paused: queues the key that ends a pause
  // this player started. Returns false when a key read finds no step left
  // (shots before that point are still written); the read then gets "".
  // Throws std::runtime_error when a shot cannot be written.
  bool feed(platform::Moment moment, platform::HeadlessPlatform& platform);

  // Key reads seen so far, the one that found the script used up included.
  long key_reads() const { return key_reads_; }
  bool used_up() const { return reads_left_ == 0; }

 private:
  std::string text_;
  ScriptReader reader_;
  std::int64_t reads_left_ = 0;  // reads the rest of the script covers
  std::int64_t idle_left_ = 0;   // reads of the current idle*N still to come
  long key_reads_ = 0;
  bool ending_pause_ = false;  // the pause key went out; its ending key waits
  platform::KeyString pause_end_;
};

}  // namespace replay

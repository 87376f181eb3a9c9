#pragma once
// A key script played as the keyboard of a HeadlessPlatform, one step per
// key read (see input/key_script_reader.h for the language). `shot:PATH`
// writes the screen of its read as a PNG. A read the script times with `@MS`
// moves the virtual clock on to that time when it is behind, so that a
// replayed recording keeps the tempo it was recorded at; the read that finds
// a recording used up moves it to the trailer's end time. A script without
// times leaves the clock alone.

#include <cstdint>
#include <string>

#include "backends/headless/headless.h"
#include "replay/timed_reads.h"

namespace replay {

// Hand feed() every moment the platform's feeder sees.
class ScriptPlayer {
 public:
  // Checks the whole script first: throws ScriptError.
  explicit ScriptPlayer(std::string text);
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  // At a key read: takes the shots and the one step for this read, moves the
  // clock to the read's time and queues its events on `platform`. While
  // paused: queues the key that ends a pause this player started. Returns
  // false when a key read finds no step left (shots before that point are
  // still written); the read then gets "". Throws std::runtime_error when a
  // shot cannot be written.
  bool feed(contract::Moment moment, backends::headless::HeadlessPlatform& platform);

  // Key reads seen so far, the one that found the script used up included.
  long key_reads() const { return key_reads_; }
  bool used_up() const { return reads_left_ == 0; }

 private:
  std::string text_;
  TimedReads reads_;
  std::int64_t reads_left_ = 0;  // reads the rest of the script covers
  long key_reads_ = 0;
  bool ending_pause_ = false;  // the pause key went out; its ending key waits
  contract::KeyString pause_end_;
};

}  // namespace replay

#pragma once
// Watching a recording: a platform that wraps the one showing the program
// (the window) and plays a recording's key reads into the program at the
// pace they were recorded (see input/key_script_reader.h for the format).
//
// Each key read gets the recorded result of that read, at the time the
// recording gives it: a read made early waits, one made late goes at once.
// The reads of an `idle*N` are spread evenly up to the next time given; a
// read with no time goes kUntimedRead after the one before. Shots are
// skipped. The program's own clock (now(), its delay loops) runs at the
// watching speed and stands still while the watch is paused.
//
// Keys typed meanwhile never reach the program. Space pauses and resumes,
// '+' (or '=') and '-' step the speed through 1/2x, 1x, 2x, 4x and 8x, and
// Escape ends the watch: poll() and wait_until() then throw QuitRequested,
// as they do when the window is closed. When the recording is used up, or
// the program ends, the last picture stays until a key is typed.

#include <cstdint>
#include <string>

#include "contract/platform_layer.h"
#include "replay/timed_reads.h"

namespace replay {

class WatchPlatform final : public contract::PlatformLayer {
 public:
  static constexpr contract::Nanos kUntimedRead{20'000'000};

  // Throws ScriptError for a bad recording, before anything is played.
  WatchPlatform(contract::Platform& inner, std::string recording);
  WatchPlatform(const WatchPlatform&) = delete;
  WatchPlatform& operator=(const WatchPlatform&) = delete;

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  contract::Nanos now() override;
  // Holds the last picture until a key (unless the watch was ended by the
  // user), then closes the wrapped platform.
  void close() override;

  // The speed in half steps: 1 (1/2x), 2 (1x), 4, 8 or 16 (8x).
  int speed_halves() const { return halves_; }
  bool paused() const { return paused_; }

 private:
  // Hands the keys typed at the window meanwhile to on_typed().
  class TypedKeys final : public contract::InputSink {
   public:
    explicit TypedKeys(WatchPlatform& owner) : owner_(owner) {}
    void deliver(const contract::KeyEvent& event) override { owner_.on_typed(event); }

   private:
    WatchPlatform& owner_;
  };

  void on_typed(const contract::KeyEvent& event);
  void rebase();
  contract::Nanos real_of(contract::Nanos watch_time);
  void obey_typed_keys();  // acts on Escape; waits while paused
  void hold_until_key();
  bool next_read(contract::KeyString& key, contract::Nanos& due);

  TypedKeys typed_{*this};
  std::string text_;
  TimedReads reads_;

  contract::Nanos watch_base_{0};  // the watch clock at real_base_
  contract::Nanos real_base_{0};
  int halves_ = 2;
  bool paused_ = false;
  bool escape_ = false;
  bool holding_end_ = false;
  bool end_key_ = false;
  bool stopping_ = false;  // the watch is over; close() holds nothing
  contract::ScreenView screen_{nullptr, nullptr};
};

}  // namespace replay

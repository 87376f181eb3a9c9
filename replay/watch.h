#pragma once
// Watching a recording: a platform that wraps the one showing the program
// (the window) and plays a recording's key reads into the program at the
// pace they were recorded (see replay/key_script.h for the format).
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

#include "contract/platform.h"
#include "replay/key_script.h"

namespace replay {

class WatchPlatform final : public platform::Platform {
 public:
  static constexpr platform::Nanos kUntimedRead{20'000'000};

  // Throws ScriptError for a bad recording, before anything is played.
  WatchPlatform(platform::Platform& inner, std::string recording);
  WatchPlatform(const WatchPlatform&) = delete;
  WatchPlatform& operator=(const WatchPlatform&) = delete;

  void poll(platform::Moment moment, platform::InputSink& sink,
            platform::ScreenView screen) override;
  void wait_until(platform::Nanos deadline, platform::Moment moment, platform::InputSink& sink,
                  platform::ScreenView screen) override;
  void key_read(const platform::KeyString& key) override { inner_.key_read(key); }
  platform::Nanos now() override;
  // Holds the last picture until a key (unless the watch was ended by the
  // user), then closes the wrapped platform.
  void close() override;

  // The speed in half steps: 1 (1/2x), 2 (1x), 4, 8 or 16 (8x).
  int speed_halves() const { return halves_; }
  bool paused() const { return paused_; }

 private:
  // The keys typed at the window while watching.
  class Local final : public platform::InputSink {
   public:
    explicit Local(WatchPlatform& owner) : owner_(owner) {}
    void deliver(const platform::KeyEvent& event) override { owner_.local(event); }

   private:
    WatchPlatform& owner_;
  };

  void local(const platform::KeyEvent& event);
  void rebase();
  platform::Nanos real_of(platform::Nanos watch_time);
  void check_local();  // acts on Escape; waits while paused
  void hold_until_key();
  bool take_step(Step& step);
  bool next_read(platform::KeyString& key, platform::Nanos& due);

  platform::Platform& inner_;
  Local local_{*this};
  std::string text_;
  ScriptReader reader_;
  std::int64_t run_reads_ = 0;  // the reads of the idle run being played
  std::int64_t idle_done_ = 0;  // its reads played so far
  platform::Nanos run_start_{0};
  platform::Nanos run_end_{-1};  // the time after the run, -1 when not known
  Step ahead_;                   // the step after the current one, once looked at
  bool have_ahead_ = false;
  platform::Nanos last_due_{0};

  platform::Nanos watch_base_{0};  // the watch clock at real_base_
  platform::Nanos real_base_{0};
  int halves_ = 2;
  bool paused_ = false;
  bool escape_ = false;
  bool holding_end_ = false;
  bool end_key_ = false;
  bool stopping_ = false;  // the watch is over; close() holds nothing
  platform::ScreenView screen_{nullptr, nullptr};
};

}  // namespace replay

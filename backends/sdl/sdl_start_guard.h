#pragma once
// A bound on how long opening the window may take.
//
// A display server that accepts the connection but never answers (stopped,
// or wedged) would hold SDL's start-up forever, inside Xlib, where nothing
// of the program runs. The guard's thread ends the process with status 1 and
// a one-line message once the limit passes while the guard still exists.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace backends::sdl {

class StartGuard {
 public:
  explicit StartGuard(std::chrono::milliseconds limit);
  ~StartGuard();  // the start is over: the thread ends
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;

  static constexpr std::chrono::seconds kWindowLimit{10};

 private:
  std::mutex mutex_;
  std::condition_variable done_signal_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace backends::sdl

#include "backends/sdl/sdl_start_guard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace backends::sdl {

StartGuard::StartGuard(std::chrono::milliseconds limit) {
  thread_ = std::thread([this, limit] {
    std::unique_lock lock(mutex_);
    if (done_signal_.wait_for(lock, limit, [this] { return done_; })) return;
    const char* display = std::getenv("DISPLAY");
    const std::string text =
        "murgolax: the display " + std::string(display != nullptr ? display : "(none)") +
        " did not answer within " + std::to_string(limit.count() / 1000) + " s\n";
    // The program's thread is stuck inside the display library: no unwinding,
    // no exit handlers that could wait for it.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    ::_exit(1);
  });
}

StartGuard::~StartGuard() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  done_signal_.notify_one();
  thread_.join();
}

}  // namespace backends::sdl

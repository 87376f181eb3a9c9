#include "replay/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "replay/key_script.h"

namespace replay {
namespace {

std::runtime_error io_error(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Recorder::Recorder(const std::string& path) : path_(path) {
  const std::string header = std::string(kRecordingMagic) + " " + std::to_string(kTokenLanguage) +
                             " murgolax " MURGOLAX_VERSION "\n";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw std::runtime_error("cannot record to " + path + ": a directory");
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw io_error("cannot record to", path);
    if (!write_all(fd_, header)) {
      ::close(fd_);
      throw io_error("cannot record to", path);
    }
    return;
  }
  std::string temp = path + ".XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) throw io_error("cannot create a recording beside", path);
  ::fchmod(fd_, 0644);  // mkstemp makes it private; a recording is for sharing
  if (!write_all(fd_, header) || std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::runtime_error error = io_error("cannot record to", path);
    ::close(fd_);
    ::unlink(temp.c_str());
    throw error;
  }
}

Recorder& Recorder::around(platform::Platform& inner) {
  inner_ = &inner;
  start_ = inner.now();
  return *this;
}

Recorder::~Recorder() {
  // Ended by an error: what was read is kept, the trailer is not written.
  write_line();
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t Recorder::millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(inner_->now() - start_).count();
}

void Recorder::write(const std::string& text) {
  if (fd_ < 0) return;
  if (!write_all(fd_, text)) {
    failure_ = "recording to " + path_ + " stopped: " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
  }
}

void Recorder::hold_idle_run() {
  if (idle_reads_ == 0) return;
  line_ += '@' + std::to_string(idle_at_) + ' ';
  line_ += idle_reads_ == 1 ? std::string("idle") : "idle*" + std::to_string(idle_reads_);
  line_ += ' ';
  idle_reads_ = 0;
}

void Recorder::write_line() {
  hold_idle_run();
  holding_ = false;
  if (line_.empty()) return;
  line_.back() = '\n';
  write(line_);
  line_.clear();
}

void Recorder::flush_if_old() {
  if (holding_ && inner_->now() - held_since_ >= kFlushEvery) write_line();
}

void Recorder::poll(platform::Moment moment, platform::InputSink& sink,
                    platform::ScreenView screen) {
  flush_if_old();
  inner_->poll(moment, sink, screen);
}

void Recorder::wait_until(platform::Nanos deadline, platform::Moment moment,
                          platform::InputSink& sink, platform::ScreenView screen) {
  // Nothing is held through a long wait: it may be the last thing the
  // program does.
  if (holding_ && (deadline == platform::kForever || deadline - inner_->now() >= kFlushEvery)) {
    write_line();
  } else {
    flush_if_old();
  }
  inner_->wait_until(deadline, moment, sink, screen);
}

void Recorder::key_read(const platform::KeyString& key) {
  ++reads_;
  const std::int64_t ms = millis();
  if (!holding_) {
    held_since_ = inner_->now();
    holding_ = true;
  }
  if (key.empty()) {
    if (idle_reads_ == 0) idle_at_ = ms;
    ++idle_reads_;
    flush_if_old();
  } else {
    hold_idle_run();
    line_ += '@' + std::to_string(ms) + ' ' + token_for(key) + ' ';
    write_line();
  }
  inner_->key_read(key);
}

void Recorder::close() {
  if (!closed_) {
    closed_ = true;
    write_line();
    write("end reads=" + std::to_string(reads_) + " ms=" + std::to_string(millis()) + "\n");
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  inner_->close();
}

}  // namespace replay

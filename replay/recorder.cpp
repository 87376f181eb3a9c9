#include "replay/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "replay/key_script.h"

namespace replay {

RecordingFile::RecordingFile(const std::string& path)
    : path_(path), file_(std::make_unique<platform::OutputFile>(path)) {
  const std::string header = std::string(kRecordingMagic) + " " + std::to_string(kTokenLanguage) +
                             " murgolax " MURGOLAX_VERSION "\n";
  std::fputs(header.c_str(), file_->stream());
}

Recorder::Recorder(RecordingFile file, platform::Platform& inner)
    : inner_(&inner), path_(std::move(file.path_)), start_(inner.now()) {
  // A file that cannot be put in place is dropped here, before it is ours.
  file.file_->publish();
  file_ = std::move(file.file_);
}

Recorder::~Recorder() {
  // Ended by an error: what was read is kept, the trailer is not written.
  write_line();
}

std::int64_t Recorder::millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(inner_->now() - start_).count();
}

void Recorder::write(const std::string& text) {
  if (!file_) return;
  std::FILE* stream = file_->stream();
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
    failure_ = "recording to " + path_ + " stopped: " + std::strerror(errno);
    file_.reset();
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
    try {
      if (file_) file_->commit();
    } catch (const std::runtime_error& error) {
      failure_ = std::string("recording stopped: ") + error.what();
    }
    file_.reset();
  }
  inner_->close();
}

}  // namespace replay

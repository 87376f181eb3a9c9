#include "replay/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "contract/shown_text.h"
#include "input/key_script_reader.h"

namespace replay {
namespace {

// The reason in an output file's "PATH: reason".
std::string reason_of(const std::runtime_error& error) {
  if (const auto* output = dynamic_cast<const os::OutputError*>(&error)) return output->reason();
  return error.what();
}

}  // namespace

RecordingFile::RecordingFile(const std::string& path, Notice on_stop)
    : path_(path), file_(std::make_unique<os::OutputFile>(path)), on_stop_(std::move(on_stop)) {
  const std::string header = std::string(input::kRecordingMagic) + " " +
                             std::to_string(input::kTokenLanguage) +
                             " murgolax " MURGOLAX_VERSION "\n";
  // Written at once, so that a path that takes no data (a full disk,
  // /dev/full) is refused with the others, before anything runs. A reader
  // that already left is one that leaves: the recording stops, as it would
  // at any later line.
  try {
    file_->write_whole(header);
  } catch (const os::OutputError& error) {
    if (error.error() != EPIPE) throw;
    lost_ = error.reason();
    file_.reset();
  }
}

Recorder::Recorder(RecordingFile file, contract::Platform& inner)
    : PlatformLayer(inner),
      on_stop_(std::move(file.on_stop_)),
      path_(std::move(file.path_)),
      start_(inner.now()) {
  // A file that cannot be put in place is dropped here, before it is ours.
  if (file.file_) file.file_->publish();
  file_ = std::move(file.file_);
  if (!file.lost_.empty()) stop(file.lost_);
}

// After close() there is no file left, so nothing more is written.
Recorder::~Recorder() {
  // Ended by an error: what was read is kept, the trailer is not written.
  write_line();
}

std::int64_t Recorder::millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(inner().now() - start_).count();
}

void Recorder::stop(const std::string& reason) {
  const std::int64_t ms = millis();
  failure_ = "the recording to " + contract::shown_path(path_) + " stopped after read " +
             std::to_string(kept_reads_) + ", " + std::to_string(ms / 1000) + "." +
             std::to_string(ms % 1000 / 100) + " s in: " + reason;
  file_.reset();
  if (on_stop_) on_stop_(failure_ + "; the game goes on unrecorded");
}

void Recorder::write(const std::string& text) {
  if (!file_) return;
  try {
    file_->write_whole(text);
  } catch (const std::runtime_error& error) {
    stop(reason_of(error));
  }
}

void Recorder::hold_idle_run() {
  if (idle_reads_ == 0) return;
  // Three idle reads, the first at 40 ms, become "@40 idle*3 ".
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
  // Only the reads of lines that reached the file count as kept.
  if (file_) kept_reads_ = reads_;
}

void Recorder::flush_if_old() {
  if (holding_ && inner().now() - held_since_ >= kFlushEvery) write_line();
}

void Recorder::poll(contract::Moment moment, contract::InputSink& sink,
                    contract::ScreenView screen) {
  flush_if_old();
  inner().poll(moment, sink, screen);
}

void Recorder::wait_until(contract::Nanos deadline, contract::Moment moment,
                          contract::InputSink& sink, contract::ScreenView screen) {
  // Nothing is held through a long wait: it may be the last thing the
  // program does.
  if (holding_ && (deadline == contract::kForever || deadline - inner().now() >= kFlushEvery)) {
    write_line();
  } else {
    flush_if_old();
  }
  inner().wait_until(deadline, moment, sink, screen);
}

void Recorder::key_read(const contract::KeyString& key) {
  ++reads_;
  const std::int64_t ms = millis();
  if (!holding_) {
    held_since_ = inner().now();
    holding_ = true;
  }
  if (key.empty()) {
    if (idle_reads_ == 0) idle_at_ = ms;
    ++idle_reads_;
    flush_if_old();
  } else {
    hold_idle_run();
    line_ += '@' + std::to_string(ms) + ' ' + input::token_for(key) + ' ';
    write_line();
  }
  inner().key_read(key);
}

void Recorder::close() {
  if (!closed_) {
    // Set first, so that a second close() adds no second trailer and is only passed on to the
    // inner platform.
    closed_ = true;
    write_line();
    write("end reads=" + std::to_string(reads_) + " ms=" + std::to_string(millis()) + "\n");
    try {
      // A write that failed earlier has already reset file_, which leaves nothing to commit.
      if (file_) file_->commit();
    } catch (const std::runtime_error& error) {
      stop(reason_of(error));
    }
    file_.reset();
  }
  inner().close();
}

}  // namespace replay

#pragma once
// Recording: a platform that wraps another one and writes every key read's
// result to a file as a recording in the key script language (see
// input/key_script_reader.h), which murgolax-replay and a watch play back.
//
// The file is written as the program runs: a line goes out, whole or not at
// all, at every key, and at least every kFlushEvery of idle reads, so a
// crash loses at most that much and a full disk leaves no line cut. A write
// that fails stops the recording; the program goes on. Reads that find no key become `idle*N`; each
// key and each run of idle reads is preceded by its time, `@MS`, milliseconds on the wrapped
// platform's clock since the recorder was made. close() writes the trailer.
//
// The file is a os::OutputFile, opened as a RecordingFile before the
// platform it records exists and published when the Recorder is made of it:
// a regular file that was there is replaced whole, header and all, before
// the first read, never written into, and stays as it was when the program
// fails before that (no window); a pipe or a terminal (/dev/stdout) is
// written directly.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "contract/platform_layer.h"
#include "os/output_file.h"

namespace replay {

// A recording's file with its header, opened before anything else is set up
// so that a path that cannot be written is refused first; the path shows
// nothing of it until a Recorder is made of it.
class RecordingFile {
 public:
  // Told, as it happens, that the recording stopped early: one line.
  using Notice = std::function<void(const std::string& line)>;

  // Opens the file and writes the header. Throws std::runtime_error, naming
  // the path, when it cannot be opened or takes no header; a pipe whose
  // reader is gone is taken, and the recording stops as soon as it starts.
  explicit RecordingFile(const std::string& path, Notice on_stop = {});

 private:
  friend class Recorder;
  std::string path_;
  std::unique_ptr<os::OutputFile> file_;  // none when the reader left before the header
  std::string lost_;                      // why, then
  Notice on_stop_;
};

class Recorder final : public contract::PlatformLayer {
 public:
  static constexpr contract::Nanos kFlushEvery{100'000'000};

  // Wraps `inner`, whose clock the times start from now, and puts the file
  // in place. Throws std::runtime_error, naming the path, when it cannot.
  Recorder(RecordingFile file, contract::Platform& inner);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  void key_read(const contract::KeyString& key) override;
  // Writes what is still held and the trailer, then closes the wrapped
  // platform.
  void close() override;

  // Where and why the recording stopped early (a write failed: a full disk,
  // a pipe whose reader left; the program goes on unrecorded), or "" while
  // all is well.
  const std::string& failure() const { return failure_; }

 private:
  std::int64_t millis();
  void hold_idle_run();  // moves the pending idle run into the line
  void write_line();
  void write(const std::string& text);
  void flush_if_old();
  void stop(const std::string& reason);

  RecordingFile::Notice on_stop_;
  std::string path_;
  std::unique_ptr<os::OutputFile> file_;  // none once closed or failed
  contract::Nanos start_{0};
  std::string line_;               // tokens waiting to be written
  std::int64_t idle_reads_ = 0;    // the idle run not yet in line_
  std::int64_t idle_at_ = 0;       // its first read's time
  contract::Nanos held_since_{0};  // when the oldest read not yet written was made
  bool holding_ = false;
  std::int64_t reads_ = 0;
  std::int64_t kept_reads_ = 0;  // the reads in lines that reached the file
  bool closed_ = false;
  std::string failure_;
};

}  // namespace replay

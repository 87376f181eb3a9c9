#pragma once
// Output files that never destroy what their path names.
//
// What happens depends on what the path names when the file is opened:
//   nothing, or a regular file   the data goes to a temporary file beside it,
//                                is flushed to disk and renamed over it on
//                                commit(), so a failed or interrupted write
//                                leaves the old file (or nothing) behind
//   a symbolic link              the same, beside the file the link finally
//                                names; the link itself stays as it is
//   a FIFO, a character device   opened and written through as it is
//   /dev/stdout, /dev/fd/N       written through the process's own open
//                                descriptor, so that what it writes there
//                                afterwards follows instead of overwriting
//   a directory, a block device  refused
// A new file is created with the mode the process umask allows; a replaced
// regular file keeps its mode. The temporary file has a short name of its
// own in the target's directory, so a target whose name is as long as the
// file system allows still works.
//
// With remove_temporaries_on_signal() installed, a quit signal (SIGINT,
// SIGTERM, SIGHUP: os/quit_signals.h) removes every temporary file still
// open and then ends the process by the signal's default action.

#include <cstdio>
#include <string>

namespace platform {

class OutputFile {
 public:
  // Opens `path` for writing. Throws std::runtime_error with one line,
  // "PATH: reason", when the path is refused or cannot be opened.
  explicit OutputFile(std::string path);
  // Without commit(): removes the temporary file, the target stays as it was
  // (a file written through keeps what was written).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The stream to write to; stays valid until commit() or destruction.
  std::FILE* stream() const { return stream_; }

  // Flushes the data and, for a temporary file, syncs it and renames it over
  // the target. Throws std::runtime_error "PATH: reason" on any failure (a
  // short write, a full disk); the temporary file is then removed.
  void commit();

  // For a file written as the program runs (a recording): flushes what was
  // written and renames the temporary file over the target now. The stream
  // stays open and what is written after goes straight into the target, so
  // a process that dies keeps all it flushed; commit() then only closes.
  // Throws like commit(); the temporary file is then removed.
  void publish();

 private:
  void discard();
  // Renames the temporary file over the target; 0 or the errno.
  int rename_over_target();

  std::string path_;    // as the caller named it, for messages
  std::string target_;  // the file that gets replaced (links resolved)
  std::string temp_;    // empty when written through
  int slot_ = -1;       // where the signal handler finds temp_
  std::FILE* stream_ = nullptr;
};

// Installs the quit signals' handler that removes the temporary files of
// open OutputFiles before the process ends. Signals that were ignored when
// this is called stay ignored.
void remove_temporaries_on_signal();

}  // namespace platform

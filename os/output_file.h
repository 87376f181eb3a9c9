#pragma once
// Output files that never destroy what their path names.
//
// The path is followed as the kernel follows it for open(O_WRONLY |
// O_CREAT), protected-symlinks rule included (see os/output_path.h), and
// what it leads to decides how it is written:
//   nothing                      a new file, made as a temporary file in
//                                its directory, flushed to disk and renamed
//                                into place on commit(), with the mode the
//                                umask allows
//   a regular file               refused unless the user may open it for
//                                writing; then replaced the same way, the
//                                replacement keeping the file's mode and
//                                owner, so a failed or interrupted write
//                                leaves the old file; written in place
//                                (emptied first, as the shell's > does) when
//                                its directory takes no new file or the
//                                replacement could not keep the owner
//   a FIFO, a character device   opened and written through as it is; a
//                                FIFO with no reader waits for one, after
//                                the on_reader_wait() notice
//   /dev/stdout, /dev/fd/N       written through the process's own open
//                                descriptor, so that what it writes there
//                                afterwards follows instead of overwriting
//   a directory, a block device, a socket, a file of /proc or /sys  refused
// Symbolic links stay as they are: what they lead to is written.
//
// The new file has no name until it is put in place: an unnamed file of
// the target's file system (O_TMPFILE), linked in when complete, so a
// process killed at any moment (SIGKILL) leaves nothing behind. Where the
// file system makes no unnamed file, it is a hidden temporary file with a
// short name of its own in the target's directory (so a target whose name
// is as long as the file system allows still works), removed on failure.
//
// A regular file being written holds an exclusive lock (flock) for as long
// as it is open: a second writer of the same file, say a second window
// recording to one path, is refused ("another program is writing it")
// instead of replacing the first's file unseen.
//
// With remove_temporaries_on_signal() installed, a quit signal (SIGINT,
// SIGTERM, SIGHUP: os/quit_signals.h) removes every named temporary file
// still open and then ends the process: by the signal's default action, or
// with the exit status given.

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/output_path.h"

namespace os {

struct OutputPath;

class OutputFile {
 public:
  // Opens `path` for writing. Throws OutputError with one line,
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
  // the target. Throws OutputError "PATH: reason" on any failure (a short
  // write, a full disk); the temporary file is then removed.
  void commit();

  // For a file written as the program runs (a recording): flushes what was
  // written and renames the temporary file over the target now. The stream
  // stays open and what is written after goes straight into the target, so
  // a process that dies keeps all it flushed; commit() then only closes.
  // Throws like commit(); the temporary file is then removed.
  void publish();

  // Writes all of `text` straight to the file, or nothing of it: on a
  // failed or short write (a full disk) what went out of it is cut off
  // again where the target is a file. Throws like commit(); the file stays
  // open and as it was before the call.
  void write_whole(std::string_view text);

 private:
  int replace(const OutputPath& found);
  // A new file in `directory`, locked; for the replacement of the file
  // `old`, -1 when it cannot be made or cannot take the old file's owner
  // and mode.
  int create_beside(const std::string& directory, const struct stat* old);
  int create_named(const std::string& directory);
  void discard();
  // Gives the new file the target's name; 0 or the errno.
  int put_in_place();
  int link_as(const std::string& name);
  int rename_over_target();
  [[noreturn]] void fail(const std::string& why, int error = 0) const;

  std::string path_;        // as the caller named it, for messages
  std::string target_;      // the file that gets replaced (links resolved)
  std::string directory_;   // the directory that holds it
  bool unnamed_ = false;    // the new file has no name yet (O_TMPFILE)
  bool replacing_ = false;  // a file is there to be replaced
  std::string temp_;        // the new file's temporary name, if it has one
  int slot_ = -1;           // where the signal handler finds temp_
  int old_ = -1;            // the file being replaced, locked until it is
  std::FILE* stream_ = nullptr;
};

// Who is told, with the path as it was given, that an output file waits
// for the reader of a FIFO before anything else happens.
void on_reader_wait(std::function<void(const std::string& path)> notice);

// A reader that goes away (a closed pipe) makes writes fail with EPIPE,
// which the writer reports, instead of ending the process by SIGPIPE.
void ignore_broken_pipes();

// Installs the quit signals' handler that removes the temporary files of
// open OutputFiles before the process ends: by the signal's default action,
// or with `exit_status` when one is given. Signals that were ignored when
// this is called stay ignored.
void remove_temporaries_on_signal(std::optional<int> exit_status = std::nullopt);

}  // namespace os

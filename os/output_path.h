#pragma once
// What an output path leads to, decided as the kernel decides for
// open(PATH, O_WRONLY | O_CREAT): every symbolic link on the way is
// followed, the last one too (a dangling link leads to the file it would
// create), at most 40 of them, and each only where the kernel follows it
// with fs.protected_symlinks set (Debian's default): in a directory that is
// sticky and writable by all (/tmp), a link is followed only when it belongs
// to the user or to the directory's owner. The answer names what was found
// by a path with no link left in it, so that what is written there is what
// the user could have opened.
//
// Refused, with one line "PATH: reason": a path that cannot be looked up (a
// missing or unreadable directory on the way, a loop of links), a link the
// rule above does not follow, a directory, a block device, a socket and a
// file of /proc or /sys (the kernel's settings and reports).
// Whether the user may write what was found is for the open itself.

#include <sys/stat.h>

#include <stdexcept>
#include <string>

namespace os {

// Why an output file failed: what() is "PATH: reason" (the path as
// messages show it: contract/shown_text.h), and the errno behind it (0 when
// there is none).
class OutputError : public std::runtime_error {
 public:
  OutputError(const std::string& path, const std::string& reason, int error);
  const std::string& reason() const { return reason_; }
  int error() const { return error_; }

 private:
  std::string reason_;
  int error_;
};

struct OutputPath {
  enum class Kind {
    Missing,     // nothing there: a file is to be created at `path`
    Regular,     // a regular file
    Special,     // a FIFO or a character device (a terminal), written through
    Descriptor,  // /dev/stdout, /dev/fd/N: the process's own open descriptor
    OpenFile,    // /proc/PID/fd/N of another process: opened as it is
  };
  Kind kind = Kind::Missing;
  std::string path;       // no symbolic link in it (Descriptor, OpenFile: the /proc link)
  std::string directory;  // the directory that holds `path`
  struct stat status {};  // Regular, Special: what lstat() says of `path`
  int descriptor = -1;    // Descriptor: the process's own descriptor
};

// Throws OutputError "PATH: reason" when the path is refused.
OutputPath resolve_output_path(const std::string& path);

// Whether two output paths lead to one file: the same file, or the same new
// name in the same directory. A path that is refused leads nowhere.
bool same_output(const std::string& a, const std::string& b);

}  // namespace os

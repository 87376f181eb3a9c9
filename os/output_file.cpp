#include "os/output_file.h"

#include "os/output_path.h"
#include "os/quit_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string_view>

namespace os {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw std::runtime_error(path + ": " + why);
}

[[noreturn]] void fail_errno(const std::string& path, int error) {
  fail(path, std::strerror(error));
}

// The temporary files the signal handler removes. A slot is taken and given
// back with the signals blocked, so the handler never sees half a path.
constexpr int kSlots = 16;
char temp_paths[kSlots][PATH_MAX];
volatile std::sig_atomic_t slot_used[kSlots];

extern "C" void remove_and_end(int signal_number) {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i] != 0) unlink(temp_paths[i]);
  }
  // The handler was installed to run once: the signal, raised again, takes
  // its default action as soon as the handler returns.
  raise(signal_number);
}

std::function<void(const std::string&)>& reader_wait_notice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}

// Opens what the path found, with the kernel's own checks for writing it:
// no file is created (it is there) and none is emptied.
int open_found(const std::string& path, const OutputPath& found) {
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  const int extra = found.kind == OutputPath::Kind::OpenFile ? 0 : O_CREAT | O_NOFOLLOW;
  int fd = open(found.path.c_str(), flags | extra, 0666);
  if (fd < 0 && errno == ENXIO && S_ISFIFO(found.status.st_mode)) {
    // A FIFO nobody reads yet: the open waits for its reader.
    if (reader_wait_notice()) reader_wait_notice()(path);
    do {
      fd = open(found.path.c_str(), (flags & ~O_NONBLOCK) | extra, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) fail_errno(path, errno);
  // Writes wait for a slow reader as they would without O_NONBLOCK.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Creates a new file with a short random name in `directory`, with the mode
// the umask allows. Stores its name in `name`.
int create_temporary(const std::string& directory, std::string& name) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = directory + "/.murgolax-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int take_slot(const std::string& temp) {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i] == 0) {
      std::memcpy(temp_paths[i], temp.c_str(), temp.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slot_used[i] = 1;
      return i;
    }
  }
  return -1;
}

void give_back(int slot) {
  if (slot >= 0) slot_used[slot] = 0;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const OutputPath found = resolve_output_path(path_);
  target_ = found.path;
  directory_ = found.directory;
  int fd = -1;
  switch (found.kind) {
    case OutputPath::Kind::Descriptor: {
      // Written through the descriptor itself, which shares its position in
      // the file: what the process writes there later follows, not overwrites.
      const int mode = fcntl(found.descriptor, F_GETFL);
      if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) fail_errno(path_, EBADF);
      fd = fcntl(found.descriptor, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) fail_errno(path_, errno);
      break;
    }
    case OutputPath::Kind::OpenFile:
    case OutputPath::Kind::Special: fd = open_found(path_, found); break;
    case OutputPath::Kind::Regular: fd = replace(found); break;
    case OutputPath::Kind::Missing: fd = create_beside(found.directory, nullptr); break;
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    discard();
    fail_errno(path_, error);
  }
}

int OutputFile::replace(const OutputPath& found) {
  // The kernel decides whether the user may write the file; the file is
  // kept open until its replacement is in place or it is written itself.
  const int file = open_found(path_, found);
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    fail(path_, "changed while it was opened");
  }
  int temp = -1;
  try {
    temp = create_beside(found.directory, &status);
  } catch (...) {
    close(file);
    throw;
  }
  if (temp >= 0) {
    close(file);
    return temp;
  }
  // The directory takes no new file, or the new file could not be the old
  // one's owner's: the file is written in place, emptied first, as the
  // shell's > would.
  if (ftruncate(file, 0) != 0) {
    const int error = errno;
    close(file);
    fail_errno(path_, error);
  }
  return file;
}

int OutputFile::create_beside(const std::string& directory, const struct stat* old) {
  const QuitSignalsHeld held;
  std::string temp;
  const int fd = create_temporary(directory, temp);
  if (fd < 0) {
    if (old != nullptr && (errno == EACCES || errno == EPERM || errno == EROFS)) return -1;
    fail_errno(path_, errno);
  }
  if (temp.size() >= PATH_MAX || (slot_ = take_slot(temp)) < 0) {
    close(fd);
    unlink(temp.c_str());
    fail(path_, "too many output files at once");
  }
  temp_ = temp;
  if (old == nullptr) return fd;
  // The replacement keeps the owner and mode of the file.
  const bool owner_kept = (old->st_uid == geteuid() && old->st_gid == getegid()) ||
                          fchown(fd, old->st_uid, old->st_gid) == 0;
  if (!owner_kept || fchmod(fd, old->st_mode & 07777) != 0) {
    close(fd);
    unlink(temp_.c_str());
    give_back(slot_);
    temp_.clear();
    return -1;
  }
  return fd;
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  discard();
}

void OutputFile::discard() {
  if (temp_.empty()) return;
  const QuitSignalsHeld held;
  unlink(temp_.c_str());
  give_back(slot_);
  temp_.clear();
}

void OutputFile::commit() {
  if (stream_ == nullptr) fail(path_, "already written");
  int error = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && !temp_.empty() && fsync(fileno(stream_)) != 0) error = errno;
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  stream_ = nullptr;
  if (error == 0 && !temp_.empty()) {
    error = rename_over_target();
    if (error == 0) {
      // The new name itself reaches the disk with its directory.
      const int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        fsync(dir);
        close(dir);
      }
    }
  }
  if (error != 0) {
    discard();
    fail_errno(path_, error);
  }
}

int OutputFile::rename_over_target() {
  const QuitSignalsHeld held;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
  give_back(slot_);
  temp_.clear();
  return 0;
}

void OutputFile::write_whole(std::string_view text) {
  if (stream_ == nullptr) fail(path_, "already written");
  const int fd = fileno(stream_);
  int error = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) error = errno != 0 ? errno : EIO;
  const off_t before = lseek(fd, 0, SEEK_CUR);  // -1 for a pipe or a terminal
  std::size_t done = 0;
  while (error == 0 && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      error = errno;
    } else if (n == 0) {
      error = EIO;
    }
  }
  if (error == 0) return;
  // What went out of the text is taken back, where a file can be cut.
  if (before >= 0 && done > 0 && ftruncate(fd, before) == 0) lseek(fd, before, SEEK_SET);
  fail_errno(path_, error);
}

void OutputFile::publish() {
  if (stream_ == nullptr) fail(path_, "already written");
  int error = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && !temp_.empty()) error = rename_over_target();
  if (error != 0) {
    std::fclose(stream_);
    stream_ = nullptr;
    discard();
    fail_errno(path_, error);
  }
}

void on_reader_wait(std::function<void(const std::string& path)> notice) {
  reader_wait_notice() = std::move(notice);
}

void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

void remove_temporaries_on_signal() {
  take_quit_signals(remove_and_end);
}

}  // namespace os

#include "os/output_file.h"

#include "os/output_path.h"
#include "os/quit_signals.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>

namespace os {
namespace {

[[noreturn]] void fail_at(const std::string& path, const std::string& why, int error = 0) {
  throw OutputError(path, why, error);
}

[[noreturn]] void fail_errno(const std::string& path, int error) {
  fail_at(path, std::strerror(error), error);
}

// The temporary files the signal handler removes. A slot is taken and given
// back with the signals blocked, so the handler never sees half a path.
constexpr int kSlots = 16;
char temp_paths[kSlots][PATH_MAX];
volatile std::sig_atomic_t slot_used[kSlots];
// The status the handler exits with, or -1 for the signal's default action.
volatile std::sig_atomic_t exit_on_signal = -1;

extern "C" void remove_and_end(int signal_number) {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i] != 0) unlink(temp_paths[i]);
  }
  if (exit_on_signal >= 0) _exit(exit_on_signal);
  // The handler was installed to run once: the signal, raised again, takes
  // its default action as soon as the handler returns.
  raise(signal_number);
}

std::function<void(const std::string&)>& reader_wait_notice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}

constexpr const char* kLockHeld =
    "another program is writing it (it holds the file's lock); it is left as it is";

// Takes the writer's lock on `fd` without waiting: false when another
// writer holds it.
bool lock(int fd) {
  int result = 0;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 || errno != EWOULDBLOCK;  // a file system without locks: no writer to meet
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

// A new temporary name in `directory`: a short random one.
std::string temporary_name(const std::string& directory) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = directory + "/.murgolax-";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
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

void give_back(int& slot) {
  if (slot >= 0) slot_used[slot] = 0;
  slot = -1;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

void OutputFile::fail(const std::string& why, int error) const {
  fail_at(path_, why, error);
}

int OutputFile::replace(const OutputPath& found) {
  // The kernel decides whether the user may write the file; the file is
  // kept open, and locked, until its replacement is in place or it is
  // written itself.
  const int file = open_found(path_, found);
  struct stat status {};
  struct stat now {};
  const auto give_up = [&](const std::string& why) {
    close(file);
    fail(why);
  };
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) give_up("changed while it was opened");
  if (!lock(file)) give_up(kLockHeld);
  // Another writer may have put its own file in place between the open and
  // the lock: then this one is no longer what the path names.
  if (stat(found.path.c_str(), &now) != 0 || !same_file(now, status)) {
    give_up("changed while it was opened");
  }
  old_ = file;
  replacing_ = true;
  int temp = -1;
  try {
    temp = create_beside(found.directory, &status);
  } catch (...) {
    discard();
    throw;
  }
  if (temp >= 0) return temp;
  // The directory takes no new file, or the new file could not be the old
  // one's owner's: the file is written in place, emptied first, as the
  // shell's > would.
  old_ = -1;
  replacing_ = false;
  if (ftruncate(file, 0) != 0) {
    const int error = errno;
    close(file);
    fail_errno(path_, error);
  }
  return file;
}

int OutputFile::create_named(const std::string& directory) {
  const QuitSignalsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name(directory);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    if (name.size() >= PATH_MAX || (slot_ = take_slot(name)) < 0) {
      close(fd);
      unlink(name.c_str());
      fail("too many output files at once");
    }
    temp_ = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int OutputFile::create_beside(const std::string& directory, const struct stat* old) {
  int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  unnamed_ = fd >= 0;
  // EOPNOTSUPP, EISDIR, EINVAL: no unnamed files here (or an older kernel).
  if (fd < 0 && errno != EACCES && errno != EPERM && errno != EROFS && errno != ENOENT &&
      errno != ENOSPC && errno != EDQUOT) {
    fd = create_named(directory);
  }
  if (fd < 0) {
    if (old != nullptr && (errno == EACCES || errno == EPERM || errno == EROFS)) return -1;
    fail_errno(path_, errno);
  }
  lock(fd);  // nobody else knows the file yet
  if (old == nullptr) return fd;
  // The replacement keeps the owner and mode of the file.
  const bool owner_kept = (old->st_uid == geteuid() && old->st_gid == getegid()) ||
                          fchown(fd, old->st_uid, old->st_gid) == 0;
  if (!owner_kept || fchmod(fd, old->st_mode & 07777) != 0) {
    close(fd);
    const QuitSignalsHeld held;
    if (!temp_.empty()) unlink(temp_.c_str());
    give_back(slot_);
    temp_.clear();
    unnamed_ = false;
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
  if (old_ >= 0) close(old_);
  old_ = -1;
  unnamed_ = false;
  if (temp_.empty()) return;
  const QuitSignalsHeld held;
  unlink(temp_.c_str());
  give_back(slot_);
  temp_.clear();
}

int OutputFile::link_as(const std::string& name) {
  // An unnamed file is linked in through its descriptor: with the
  // capability that linkat(AT_EMPTY_PATH) asks for, or through /proc.
  const int fd = fileno(stream_);
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

int OutputFile::put_in_place() {
  if (unnamed_ && !replacing_) {
    // A new file: it gets the name only if nothing took it meanwhile.
    const int error = link_as(target_);
    if (error != EEXIST) {
      unnamed_ = error != 0;
      return error;
    }
    // Something was put there since the file was opened: a file another
    // writer still writes is left to it, anything else is replaced.
    old_ = open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old_ < 0) return errno;
    if (!lock(old_)) {
      close(old_);
      old_ = -1;
      fail(kLockHeld);
    }
    replacing_ = true;
  }
  if (unnamed_) {
    // A replacement: a name of its own first, then renamed over the target
    // at once, so the target is the old file or the new one at every moment.
    const QuitSignalsHeld held;
    for (int attempt = 0;; ++attempt) {
      const std::string name = temporary_name(directory_);
      const int error = link_as(name);
      if (error == EEXIST && attempt < 100) continue;
      if (error != 0) return error;
      if ((slot_ = take_slot(name)) < 0) {
        unlink(name.c_str());
        return EMFILE;
      }
      temp_ = name;
      unnamed_ = false;
      break;
    }
  }
  if (temp_.empty()) return 0;
  return rename_over_target();
}

int OutputFile::rename_over_target() {
  const QuitSignalsHeld held;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
  give_back(slot_);
  temp_.clear();
  if (old_ >= 0) close(old_);
  old_ = -1;
  return 0;
}

void OutputFile::commit() {
  if (stream_ == nullptr) fail("already written");
  const bool new_file = unnamed_ || !temp_.empty();
  int error = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && new_file && fsync(fileno(stream_)) != 0) error = errno;
  try {
    if (error == 0 && new_file) error = put_in_place();
  } catch (...) {
    std::fclose(stream_);
    stream_ = nullptr;
    discard();
    throw;
  }
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  stream_ = nullptr;
  if (error == 0 && new_file) {
    // The new name itself reaches the disk with its directory.
    const int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  if (error != 0) {
    discard();
    fail_errno(path_, error);
  }
}

void OutputFile::write_whole(std::string_view text) {
  if (stream_ == nullptr) fail("already written");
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
  if (stream_ == nullptr) fail("already written");
  int error = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) error = errno != 0 ? errno : EIO;
  try {
    if (error == 0) error = put_in_place();
  } catch (...) {
    std::fclose(stream_);
    stream_ = nullptr;
    discard();
    throw;
  }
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

void remove_temporaries_on_signal(std::optional<int> exit_status) {
  exit_on_signal = exit_status.value_or(-1);
  take_quit_signals(remove_and_end);
}

}  // namespace os

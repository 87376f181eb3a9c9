#include "os/output_file.h"

#include "os/quit_signals.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <random>
#include <stdexcept>

namespace platform {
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

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A link in /proc (what /dev/stdout and /dev/fd/N lead to) names an open
// file, not a path: its text ("pipe:[123]") is no place to rename to.
bool on_procfs(const std::string& link) {
  struct statfs fs {};
  return statfs(directory_of(link).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The descriptor that a link of the process's own /proc/.../fd names
// (/dev/stdout leads to /proc/self/fd/1), or -1.
int own_descriptor(const std::string& link) {
  const std::string directory = directory_of(link);
  if (directory != "/proc/self/fd" && directory != "/proc/thread-self/fd" &&
      directory != "/proc/" + std::to_string(getpid()) + "/fd") {
    return -1;
  }
  const std::string number = link.substr(directory.size() + 1);
  if (number.empty() || number.size() > 9 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoi(number);
}

enum class Way { Replace, WriteThrough, Descriptor };

struct Target {
  Way way = Way::Replace;
  int descriptor = -1;    // Descriptor: the process's own open file
  std::string path;       // what gets replaced or opened
  bool exists = false;    // Replace: a regular file is there
  struct stat status {};  // Replace and exists: its status
};

// Follows symbolic links to what `path` finally names and decides how to
// write it.
Target classify(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    Target target;
    target.path = at;
    if (lstat(at.c_str(), &target.status) != 0) {
      if (errno == ENOENT) return target;  // created; a missing directory fails then
      fail_errno(path, errno);
    }
    const mode_t kind = target.status.st_mode & S_IFMT;
    if (kind == S_IFREG) {
      target.exists = true;
      return target;
    }
    if (kind == S_IFDIR) fail(path, "is a directory");
    if (kind == S_IFBLK) fail(path, "is a block device; refusing to write over it");
    if (kind == S_IFSOCK) fail(path, "is a socket");
    if (kind == S_IFLNK && on_procfs(at) && own_descriptor(at) >= 0) {
      // Written through the descriptor itself, which shares its position in
      // the file: what the process writes there later follows, not overwrites.
      target.way = Way::Descriptor;
      target.descriptor = own_descriptor(at);
      return target;
    }
    if (kind == S_IFLNK && !on_procfs(at)) {
      char text[PATH_MAX];
      const ssize_t length = readlink(at.c_str(), text, sizeof text);
      if (length < 0) fail_errno(path, errno);
      if (static_cast<std::size_t>(length) == sizeof text) fail_errno(path, ENAMETOOLONG);
      const std::string link(text, static_cast<std::size_t>(length));
      at = link.starts_with('/') ? link : directory_of(at) + "/" + link;
      continue;
    }
    target.way = Way::WriteThrough;  // a FIFO, a character device, an open file
    return target;
  }
  fail_errno(path, ELOOP);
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
  const Target target = classify(path_);
  target_ = target.path;
  int fd = -1;
  if (target.way == Way::Descriptor) {
    fd = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) fail_errno(path_, errno);
  } else if (target.way == Way::WriteThrough) {
    fd = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fail_errno(path_, errno);
  } else {
    const QuitSignalsHeld held;
    std::string temp;
    fd = create_temporary(directory_of(target_), temp);
    if (fd < 0) fail_errno(path_, errno);
    if (temp.size() >= PATH_MAX || (slot_ = take_slot(temp)) < 0) {
      close(fd);
      unlink(temp.c_str());
      fail(path_, "too many output files at once");
    }
    temp_ = temp;
    if (target.exists) {
      // The replacement keeps the owner (where allowed) and mode of the file.
      if (target.status.st_uid != geteuid() || target.status.st_gid != getegid()) {
        static_cast<void>(fchown(fd, target.status.st_uid, target.status.st_gid));
      }
      fchmod(fd, target.status.st_mode & 07777);
    }
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    discard();
    fail_errno(path_, error);
  }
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
      const int dir = open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

void remove_temporaries_on_signal() {
  take_quit_signals(remove_and_end);
}

}  // namespace platform

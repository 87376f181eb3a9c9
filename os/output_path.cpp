#include "os/output_path.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "contract/shown_text.h"

namespace os {
namespace {

constexpr int kMostLinks = 40;  // the kernel's limit too

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw OutputError(path, why, 0);
}

[[noreturn]] void fail_errno(const std::string& path, int error) {
  throw OutputError(path, std::strerror(error), error);
}

// The names between slashes, without the empty ones and ".".
std::deque<std::string> components(std::string_view path) {
  // "/a//./b/" gives "a" and "b". A ".." is kept, because what it means depends on the links
  // before it.
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view name = path.substr(start, slash - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = slash + 1;
  }
  return names;
}

// A path with no symbolic link in it, so that ".." is simply the directory
// above.
class Walked {
 public:
  explicit Walked(bool absolute) : absolute_(absolute) {}
  void restart_at_root() {
    absolute_ = true;
    names_.clear();
  }
  void enter(const std::string& name) { names_.push_back(name); }
  void up() {
    // Above the root is the root itself, so an absolute path stays there. A relative one collects
    // the steps: from "a", three times up gives ".", ".." and "../..".
    if (!names_.empty() && names_.back() != "..") {
      names_.pop_back();
    } else if (!absolute_) {
      names_.push_back("..");
    }
  }
  std::string path() const {
    if (names_.empty()) return absolute_ ? "/" : ".";
    std::string out;
    for (const std::string& name : names_) out += (absolute_ || !out.empty() ? "/" : "") + name;
    return out;
  }
  std::string with(const std::string& name) const {
    // Avoids "//name" at the root and "./name" at a relative start.
    return names_.empty() && !absolute_ ? name : (names_.empty() ? "" : path()) + "/" + name;
  }

 private:
  bool absolute_;
  std::vector<std::string> names_;
};

bool on_file_system(const std::string& path, long type) {
  struct statfs fs {};
  return statfs(path.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == type;
}

bool on_procfs(const std::string& directory) {
  return on_file_system(directory, PROC_SUPER_MAGIC);
}

// The files of /proc and /sys are the kernel's own settings and reports: no
// output belongs there, and as root some would even take it.
void refuse_kernel_file(const std::string& path, const std::string& found) {
  for (const auto& [type, name] :
       {std::pair{long{PROC_SUPER_MAGIC}, "/proc"}, std::pair{long{SYSFS_MAGIC}, "/sys"}}) {
    if (on_file_system(found, type)) {
      fail(path, std::string("is a file of the kernel's ") + name + ", not one to write output to");
    }
  }
}

// The links of /proc/PID/fd (and /proc/PID/task/TID/fd) name open files,
// not paths: their text ("pipe:[123]") is no place to go to.
bool is_descriptor_directory(const std::string& directory) {
  // The cheap tests of the text come first, and statfs() then confirms that this really is procfs.
  // The links before it are already resolved, so /proc/self/fd arrives here with the process
  // number in place of "self".
  return directory.ends_with("/fd") && directory.starts_with("/proc/") && on_procfs(directory);
}

// The descriptor that `name` in such a directory is, when the directory is
// this process's own; -1 otherwise.
int own_descriptor(const std::string& directory, const std::string& name) {
  const std::string own = "/proc/" + std::to_string(getpid());
  // The threads of a process share its descriptors, so its task directories count as its own. The
  // caller has already checked that the directory ends in "/fd".
  if (directory != own + "/fd" && !directory.starts_with(own + "/task/")) return -1;
  // Nine digits at most keep std::stoi within the range of an int.
  if (name.empty() || name.size() > 9 ||
      name.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoi(name);
}

// The kernel's rule for following a link with fs.protected_symlinks set.
bool may_follow(const struct stat& link, const struct stat& directory) {
  constexpr mode_t kSharedSticky = S_ISVTX | S_IWOTH;
  // One of the three is enough. In a directory with mode 1777, another user's link is followed
  // only if that user also owns the directory.
  return link.st_uid == geteuid() || (directory.st_mode & kSharedSticky) != kSharedSticky ||
         link.st_uid == directory.st_uid;
}

std::string link_text(const std::string& path, const std::string& link) {
  char text[PATH_MAX];
  const ssize_t length = readlink(link.c_str(), text, sizeof text);
  if (length < 0) fail_errno(path, errno);
  // readlink() cuts a long text without an error and adds no final zero, so a full buffer is taken
  // as too long.
  if (static_cast<std::size_t>(length) == sizeof text) fail_errno(path, ENAMETOOLONG);
  return std::string(text, static_cast<std::size_t>(length));
}

void refuse_kind(const std::string& path, mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR: fail_errno(path, EISDIR);
    case S_IFBLK: fail(path, "is a block device; refusing to write over it");
    case S_IFSOCK: fail(path, "is a socket; only files, pipes and terminals are written");
    default: break;
  }
}

}  // namespace

OutputError::OutputError(const std::string& path, const std::string& reason, int error)
    : std::runtime_error(contract::shown_path(path) + ": " + reason),
      reason_(reason),
      error_(error) {}

bool same_output(const std::string& a, const std::string& b) {
  try {
    const OutputPath x = resolve_output_path(a);
    const OutputPath y = resolve_output_path(b);
    const auto same = [](const struct stat& s, const struct stat& t) {
      return s.st_dev == t.st_dev && s.st_ino == t.st_ino;
    };
    if (x.kind == OutputPath::Kind::Missing && y.kind == OutputPath::Kind::Missing) {
      struct stat dx {};
      struct stat dy {};
      const auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
      return name(x.path) == name(y.path) && stat(x.directory.c_str(), &dx) == 0 &&
             stat(y.directory.c_str(), &dy) == 0 && same(dx, dy);
    }
    if (x.kind == OutputPath::Kind::Regular && y.kind == OutputPath::Kind::Regular) {
      return same(x.status, y.status);
    }
    return false;
  } catch (const OutputError&) {
    return false;
  }
}

OutputPath resolve_output_path(const std::string& path) {
  if (path.empty()) fail_errno(path, ENOENT);
  // The kernel creates no file for a name that ends in a slash.
  if (path.back() == '/') fail_errno(path, EISDIR);
  Walked walked(path.front() == '/');
  std::deque<std::string> rest = components(path);
  struct stat directory {};
  if (stat(walked.path().c_str(), &directory) != 0) fail_errno(path, errno);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == "..") {
      walked.up();
      if (stat(walked.path().c_str(), &directory) != 0) fail_errno(path, errno);
      continue;
    }
    OutputPath found;
    found.directory = walked.path();
    found.path = walked.with(name);
    if (lstat(found.path.c_str(), &found.status) != 0) {
      if (errno == ENOENT && rest.empty()) return found;  // to be created
      fail_errno(path, errno);
    }
    const mode_t kind = found.status.st_mode & S_IFMT;
    if (kind == S_IFLNK && is_descriptor_directory(found.directory)) {
      found.descriptor = rest.empty() ? own_descriptor(found.directory, name) : -1;
      found.kind =
          found.descriptor >= 0 ? OutputPath::Kind::Descriptor : OutputPath::Kind::OpenFile;
      for (const std::string& more : rest) found.path += "/" + more;
      return found;
    }
    if (kind == S_IFLNK) {
      if (++links > kMostLinks) fail_errno(path, ELOOP);
      if (!may_follow(found.status, directory)) {
        fail(path, std::string(std::strerror(EACCES)) +
                       ": a symbolic link in a sticky directory open to all is followed only "
                       "when it is yours or the directory owner's");
      }
      const std::string text = link_text(path, found.path);
      if (text.empty()) fail_errno(path, ENOENT);
      std::deque<std::string> target = components(text);
      rest.insert(rest.begin(), target.begin(), target.end());
      if (text.front() == '/') {
        walked.restart_at_root();
        if (stat("/", &directory) != 0) fail_errno(path, errno);
      }
      if (rest.empty()) fail_errno(path, EISDIR);  // a link to "/" or "."
      continue;
    }
    if (!rest.empty()) {
      if (kind != S_IFDIR) fail_errno(path, ENOTDIR);
      walked.enter(name);
      directory = found.status;
      continue;
    }
    refuse_kind(path, found.status.st_mode);
    if (kind == S_IFREG) refuse_kernel_file(path, found.path);
    found.kind = kind == S_IFREG ? OutputPath::Kind::Regular : OutputPath::Kind::Special;
    return found;
  }
  fail_errno(path, EISDIR);  // "/", ".", "a/.."
}

}  // namespace os

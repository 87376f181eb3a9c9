// Output paths decide as the kernel decides for open(O_WRONLY | O_CREAT):
// each row of the table is tried by root and by an unprivileged user, in a
// child process with that user's ids, on a fresh copy of its files. The
// kernel itself is asked the same question first (a plain open() by the
// same user), and the answers must agree wherever the kernel's rules are
// the program's.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "os/output_file.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// A user that is neither root nor the one writing.
constexpr uid_t kOther = 12345;
// The value differs from the "old\n" that the prepared files hold, so a target left untouched
// cannot pass for a written one.
const std::string kData = "new\n";

// The name serves traces and messages only. The uid decides whether as_user() has to change ids
// and which expected answer of a case applies, and the gid is the group given to the files this
// writer owns.
struct Writer {
  const char* name;
  uid_t uid;
  gid_t gid;
};

using test_support::read_file;

// Everything under `dir`, links not followed: what changed shows.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    std::string what = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " ";
    if (S_ISREG(st.st_mode)) what += read_file(entry.path());
    if (S_ISLNK(st.st_mode)) what += fs::read_symlink(entry.path()).string();
    all[entry.path().lexically_relative(dir).string()] = what;
  }
  return all;
}

// Runs `work` in a child process with the ids of `who`; returns what it
// returned.
std::string as_user(const Writer& who, const std::function<std::string()>& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    std::string out;
    // A writer who is already the current user needs no change, so an unprivileged run gets by
    // without the right to call setgroups(). Otherwise the order matters: groups first, then gid,
    // then uid, because once the uid is no longer root's the process may not change its groups any
    // more.
    if (who.uid != geteuid() &&
        (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)) {
      out = std::string("cannot become ") + who.name;
    } else {
      out = work();
    }
    const ssize_t written = write(pipe_ends[1], out.data(), out.size());
    // _exit() skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which would otherwise run or print a second time from the child.
    _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  // The parent must give up its own copy of the write end, or the read loop would never see end of
  // file after the child has ended.
  close(pipe_ends[1]);
  std::string out;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// What the kernel says to open(O_WRONLY | O_CREAT): "" or the reason.
std::string kernel_open(const std::string& path) {
  // O_NONBLOCK keeps the question from hanging on a FIFO that has no reader. O_TRUNC is absent, so
  // an existing file keeps its contents, but O_CREAT may make a new one, and so the caller
  // rebuilds the directories before trying the program.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "";
}

// What OutputFile does: "" when the data went in, or the reason refused.
std::string program_write(const std::string& path) {
  try {
    OutputFile out(path);
    std::fputs(kData.c_str(), out.stream());
    out.commit();
    return "";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    // Messages must begin with the path: "/t/x: is a directory" for path "/t/x" is cut to "is a
    // directory", which the table can hold without knowing the temporary directory. Any other form
    // gets "bad: " in front and so matches no row.
    return message.starts_with(path + ": ") ? message.substr(path.size() + 2) : "bad: " + message;
  }
}

// How far the program's answer must match the kernel's.
enum class Rule {
  Kernel,    // the same: written where the kernel opens, refused where it refuses
  Stricter,  // refused as the kernel does with fs.protected_symlinks set
  Own,       // refused by the program: no file, pipe or terminal
};

// The directories of one try and the helpers that fill them. The helpers use ASSERT_EQ, which on
// failure returns from the helper alone, so the preparing function goes on to its next step.
struct Files {
  fs::path top;
  fs::path home;    // the writer's own directory
  fs::path shared;  // sticky and writable by all, root's (like /tmp)
  fs::path others;  // sticky and writable by all, kOther's
  fs::path locked;  // the writer's, mode 0555
  Writer who;
  void own(const fs::path& path, uid_t uid) const {
    // lchown() changes a symbolic link itself and not what it points to, and the link's owner is
    // what the sticky directory cases turn on. Files of the writer get the writer's gid; for
    // anyone else the uid number doubles as the gid.
    ASSERT_EQ(lchown(path.c_str(), uid, uid == who.uid ? who.gid : uid), 0) << path;
  }
  void file(const fs::path& path, const std::string& text, mode_t mode, uid_t uid) const {
    std::ofstream(path, std::ios::binary) << text;
    // The mode is set after the text is written, so a 0444 file can still be filled by its
    // unprivileged owner, and chmod() is not subject to the umask as creation is.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    own(path, uid);
  }
  void link(const fs::path& path, const std::string& to, uid_t uid) const {
    // A relative `to` is resolved from the directory of the link: "real" placed in home means
    // home/real.
    fs::create_symlink(to, path);
    own(path, uid);
  }
};

// One row of the table. `prepare` is called twice for each writer, on fresh directories each time,
// so it must depend on nothing but the Files it is given. `written_at` is null in the rows that
// expect a refusal from both users.
struct Case {
  const char* what;
  bool needs_others;                                 // files of another user: root only
  std::function<bool(const Files&)> prepare;         // false: the node cannot be made here
  std::function<fs::path(const Files&)> path;        // what is written to
  std::string as_root;                               // "" written, else the reason
  std::string as_user;                               // the same for the unprivileged user
  std::function<fs::path(const Files&)> written_at;  // where the data must be
  Rule rule;
};

class OutputRulesTest : public test_support::TempDirTest {
 protected:
  // The folder is open to the unprivileged user too.
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
  void TearDown() override {
    chmod((dir_ / "case" / "locked").c_str(), 0755);
    TempDirTest::TearDown();
  }

  // A fresh set of directories for `who`.
  Files fresh(const Writer& who) {
    const fs::path top = dir_ / "case";
    if (fs::exists(top)) {
      chmod((top / "locked").c_str(), 0755);
      fs::remove_all(top);
    }
    Files f{top, top / "home", top / "shared", top / "others", top / "locked", who};
    for (const fs::path& d : {f.top, f.home, f.shared, f.others, f.locked}) fs::create_directory(d);
    // Modes are set explicitly because those given by create_directory() are cut by the umask.
    // `locked` stays writable here, and the cases that need it read-only change it themselves.
    chmod(f.top.c_str(), 0755);
    chmod(f.home.c_str(), 0755);
    chmod(f.shared.c_str(), 01777);
    chmod(f.others.c_str(), 01777);
    f.own(f.home, who.uid);
    f.own(f.locked, who.uid);
    // Only root can give a directory away. In an unprivileged run it stays with the current user,
    // and the cases that need a foreign owner are passed over.
    if (geteuid() == 0) f.own(f.others, kOther);
    return f;
  }
};

TEST_F(OutputRulesTest, PathsAreDecidedAsTheKernelDecides) {
  const bool root = geteuid() == 0;
  std::vector<Writer> writers;
  if (root) {
    writers = {{"root", 0, 0}, {"nobody", 65534, 65534}};
  } else {
    writers = {{"this user", geteuid(), getegid()}};
  }
  const std::string denied = std::strerror(EACCES);
  const auto real = [](const Files& f) { return f.home / "real"; };
  const Case cases[] = {
      {"own link", false,
       [](const Files& f) {
         f.file(f.home / "real", "old\n", 0644, f.who.uid);
         f.link(f.home / "link", "real", f.who.uid);
         return true;
       },
       [](const Files& f) { return f.home / "link"; }, "", "", real, Rule::Kernel},
      {"own link in a sticky directory", false,
       [](const Files& f) {
         f.file(f.home / "real", "old\n", 0644, f.who.uid);
         f.link(f.shared / "link", (f.home / "real").string(), f.who.uid);
         return true;
       },
       [](const Files& f) { return f.shared / "link"; }, "", "", real, Rule::Kernel},
      {"foreign link in a sticky directory", true,
       [](const Files& f) {
         f.file(f.home / "real", "old\n", 0644, f.who.uid);
         f.link(f.shared / "link", (f.home / "real").string(), kOther);
         return true;
       },
       [](const Files& f) { return f.shared / "link"; },
       denied + ": a symbolic link in a sticky directory open to all is followed only when it "
                "is yours or the directory owner's",
       denied + ": a symbolic link in a sticky directory open to all is followed only when it "
                "is yours or the directory owner's",
       nullptr, Rule::Stricter},
      {"the sticky directory's owner's link", true,
       [](const Files& f) {
         f.file(f.home / "real", "old\n", 0644, f.who.uid);
         f.link(f.others / "link", (f.home / "real").string(), kOther);
         return true;
       },
       [](const Files& f) { return f.others / "link"; }, "", "", real, Rule::Kernel},
      {"link to the system's password file, in a directory above", true,
       [](const Files& f) {
         f.file(f.home / "passwd", "root:x:0:0\n", 0644, 0);
         f.link(f.home / "x.rec", "passwd", f.who.uid);
         return true;
       },
       [](const Files& f) { return f.home / "x.rec"; }, "", denied,
       [](const Files& f) { return f.home / "passwd"; }, Rule::Kernel},
      {"read-only file", false,
       [](const Files& f) {
         f.file(f.home / "ro", "old\n", 0444, f.who.uid);
         return true;
       },
       [](const Files& f) { return f.home / "ro"; }, "", denied,
       [](const Files& f) { return f.home / "ro"; }, Rule::Kernel},
      {"writable file in a read-only directory", false,
       [](const Files& f) {
         f.file(f.locked / "f", "old\n", 0644, f.who.uid);
         return chmod(f.locked.c_str(), 0555) == 0;
       },
       [](const Files& f) { return f.locked / "f"; }, "", "",
       [](const Files& f) { return f.locked / "f"; }, Rule::Kernel},
      {"new file in a read-only directory", false,
       [](const Files& f) { return chmod(f.locked.c_str(), 0555) == 0; },
       [](const Files& f) { return f.locked / "new"; }, "", denied,
       [](const Files& f) { return f.locked / "new"; }, Rule::Kernel},
      {"another user's file that all may write", true,
       [](const Files& f) {
         f.file(f.home / "theirs", "old\n", 0666, kOther);
         return true;
       },
       [](const Files& f) { return f.home / "theirs"; }, "", "",
       [](const Files& f) { return f.home / "theirs"; }, Rule::Kernel},
      {"link to a directory", false,
       [](const Files& f) {
         f.link(f.home / "to-dir", "..", f.who.uid);
         return true;
       },
       [](const Files& f) { return f.home / "to-dir"; }, std::strerror(EISDIR),
       std::strerror(EISDIR), nullptr, Rule::Kernel},
      {"dangling link", false,
       [](const Files& f) {
         f.link(f.home / "dangling", "made.png", f.who.uid);
         return true;
       },
       [](const Files& f) { return f.home / "dangling"; }, "", "",
       [](const Files& f) { return f.home / "made.png"; }, Rule::Kernel},
      {"link loop", false,
       [](const Files& f) {
         f.link(f.home / "a", "b", f.who.uid);
         f.link(f.home / "b", "a", f.who.uid);
         return true;
       },
       [](const Files& f) { return f.home / "a"; }, std::strerror(ELOOP), std::strerror(ELOOP),
       nullptr, Rule::Kernel},
      {"block device", false,
       [](const Files& f) {
         return mknod((f.home / "disk").c_str(), S_IFBLK | 0666, makedev(7, 200)) == 0;
       },
       [](const Files& f) { return f.home / "disk"; },
       "is a block device; refusing to write over it",
       "is a block device; refusing to write over it", nullptr, Rule::Own},
      {"socket", false,
       [](const Files& f) {
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string name = (f.home / "sock").string();
         if (s < 0 || name.size() >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
         const bool made = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(s);
         return made;
       },
       [](const Files& f) { return f.home / "sock"; },
       "is a socket; only files, pipes and terminals are written",
       "is a socket; only files, pipes and terminals are written", nullptr, Rule::Own},
  };
  for (const Writer& who : writers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", written by " + who.name);
      if (c.needs_others && !root) continue;
      Files files = fresh(who);
      if (!c.prepare(files)) {
        std::printf("skipped: %s (the node cannot be made here)\n", c.what);
        continue;
      }
      const std::string path = c.path(files).string();
      const std::string kernel = as_user(who, [&] { return kernel_open(path); });
      files = fresh(who);
      ASSERT_TRUE(c.prepare(files));
      const auto before = snapshot(files.top);
      const std::string got = as_user(who, [&] { return program_write(path); });
      const std::string& want = who.uid == 0 ? c.as_root : c.as_user;
      EXPECT_EQ(got, want);
      auto after = snapshot(files.top);
      if (want.empty() && c.written_at) {
        const std::string target = c.written_at(files).lexically_relative(files.top).string();
        const std::string was = before.count(target) != 0 ? before.at(target) : "";
        const std::string is = after.count(target) != 0 ? after.at(target) : "";
        EXPECT_TRUE(is.ends_with(" " + kData)) << target << " holds: " << is;
        if (!was.empty()) {
          // The replaced file keeps its owner and mode.
          EXPECT_EQ(is.substr(0, is.find(' ', is.find(' ') + 1)),
                    was.substr(0, was.find(' ', was.find(' ') + 1)));
        }
        after.erase(target);
        auto expected = before;
        expected.erase(target);
        std::vector<std::string> left, kept;
        for (const auto& [name, what] : after) left.push_back(name);
        for (const auto& [name, what] : expected) kept.push_back(name);
        EXPECT_EQ(left, kept) << "a temporary file was left, or a file went";
      } else {
        EXPECT_EQ(after, before) << "a refused write changed something";
      }
      switch (c.rule) {
        case Rule::Kernel:
          EXPECT_EQ(got.empty(), kernel.empty()) << "the kernel says: '" << kernel << "'";
          break;
        case Rule::Stricter: {
          std::ifstream sysctl("/proc/sys/fs/protected_symlinks");
          int value = -1;
          sysctl >> value;
          if (value == 1) {
            EXPECT_FALSE(kernel.empty()) << "the kernel followed the link";
          }
          break;
        }
        case Rule::Own: break;  // refused whatever the kernel would do
      }
    }
  }
}

// A FIFO with no reader: the writer is told before the open waits, and the
// data reaches the reader that comes.
TEST_F(OutputRulesTest, AFifoWithoutAReaderIsAnnouncedBeforeTheOpenWaits) {
  const std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> told;
  std::string received;
  std::thread reader;
  on_reader_wait([&](const std::string& path) {
    told.push_back(path);
    reader = std::thread([&] { received = read_file(fifo); });
  });
  {
    OutputFile out(fifo);
    std::fputs(kData.c_str(), out.stream());
    out.commit();
  }
  ASSERT_TRUE(reader.joinable());
  reader.join();
  EXPECT_EQ(told, std::vector<std::string>{fifo});
  EXPECT_EQ(received, kData);

  // With a reader there already, nothing is said.
  told.clear();
  const int read_end = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(read_end, 0);
  {
    OutputFile out(fifo);
    std::fputs(kData.c_str(), out.stream());
    out.commit();
  }
  char buffer[16] = {};
  EXPECT_EQ(read(read_end, buffer, sizeof buffer), static_cast<ssize_t>(kData.size()));
  close(read_end);
  on_reader_wait({});
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace os

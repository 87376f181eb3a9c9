#include "os/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

namespace fs = std::filesystem;

const std::string kData = "new contents\n";

class OutputFileTest : public test_support::TempDirTest {
 protected:
  // Every name in the directory tree, so that a stray temporary shows.
  std::vector<std::string> names() const {
    // The iterator does not follow links to directories, so such a link is listed as one name. Its
    // order is unspecified, hence the sort.
    std::vector<std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      all.push_back(entry.path().lexically_relative(dir_).string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }
};

using test_support::read_file;

// The temporary stream is closed at the end of its statement, so the text is on file before the
// mode changes. chmod() is not subject to the umask, so the mode is exactly the one asked for.
void make_file(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void write_all(const std::string& path) {
  OutputFile out(path);
  ASSERT_EQ(std::fwrite(kData.data(), 1, kData.size(), out.stream()), kData.size());
  out.commit();
}

// Follows links, so for a link this is the mode of the file it names. The mask drops the file
// type.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Uses lstat(), which looks at the link itself. With stat() a link that is kept and one replaced
// by a file would look the same.
mode_t kind_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & S_IFMT;
}

// The umask can be read only by setting it, so it is 0 for a moment, and no other thread should
// create files meanwhile.
mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Each kind of target, and what it must be afterwards. The path written is
// `target`; `check` looks at the result; `names` is the directory's whole
// listing afterwards, so a left temporary file fails every case.
TEST_F(OutputFileTest, EachKindOfTargetEndsAsItShould) {
  const std::string long_name(255, 'n');
  const struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string target;
    std::function<void()> check;
    std::vector<std::string> names;
  } cases[] = {
      {"missing: created with the umask's mode",
       [] {},
       file("new.png"),
       [&] {
         EXPECT_EQ(read_file(file("new.png")), kData);
         EXPECT_EQ(mode_of(file("new.png")), 0666 & ~current_umask());
       },
       {"new.png"}},
      {"regular: replaced, its mode kept",
       [&] { make_file(file("old.png"), "old contents that are longer", 0604); },
       file("old.png"),
       [&] {
         EXPECT_EQ(read_file(file("old.png")), kData);
         EXPECT_EQ(mode_of(file("old.png")), 0604U);
       },
       {"old.png"}},
      {"symlink to regular: the file it names replaced, the link kept",
       [&] {
         fs::create_directory(dir_ / "real");
         make_file(file("real/shot.png"), "old", 0640);
         fs::create_symlink("real/shot.png", dir_ / "link.png");
       },
       file("link.png"),
       [&] {
         EXPECT_EQ(kind_of(file("link.png")), S_IFLNK);
         EXPECT_EQ(fs::read_symlink(dir_ / "link.png"), "real/shot.png");
         EXPECT_EQ(read_file(file("real/shot.png")), kData);
         EXPECT_EQ(mode_of(file("real/shot.png")), 0640U);
       },
       {"link.png", "real", "real/shot.png"}},
      {"chain of relative symlinks to a missing file: created where the last one points",
       [&] {
         fs::create_directory(dir_ / "a");
         fs::create_directory(dir_ / "b");
         fs::create_symlink("../b/link2", dir_ / "a" / "link1");
         fs::create_symlink("made.png", dir_ / "b" / "link2");
       },
       file("a/link1"),
       [&] {
         EXPECT_EQ(kind_of(file("a/link1")), S_IFLNK);
         EXPECT_EQ(kind_of(file("b/link2")), S_IFLNK);
         EXPECT_EQ(read_file(file("b/made.png")), kData);
       },
       {"a", "a/link1", "b", "b/link2", "b/made.png"}},
      {"255-byte name: fits",
       [] {},
       file(long_name),
       [&] { EXPECT_EQ(read_file(file(long_name)), kData); },
       {long_name}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    c.prepare();
    ASSERT_NO_THROW(write_all(c.target));
    c.check();
    EXPECT_EQ(names(), c.names);
  }
}

TEST_F(OutputFileTest, NewFileFollowsTheUmask) {
  const mode_t saved = umask(027);
  write_all(file("private.png"));
  umask(saved);
  EXPECT_EQ(mode_of(file("private.png")), 0640U);
}

TEST_F(OutputFileTest, FifoIsWrittenThroughToItsReader) {
  const std::string fifo = file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(fifo); });
  write_all(fifo);
  reader.join();
  EXPECT_EQ(received, kData);
  EXPECT_EQ(kind_of(fifo), S_IFIFO);
  EXPECT_EQ(names(), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFileTest, CharacterDeviceIsWrittenThrough) {
  const std::string device = file("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  write_all(device);
  EXPECT_EQ(kind_of(device), S_IFCHR);
  EXPECT_EQ(names(), std::vector<std::string>{"null"});
}

TEST_F(OutputFileTest, FailedWriteThroughIsReported) {
  // /dev/full takes the open and refuses the data: the failure shows at
  // commit, when the buffered data goes out.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  OutputFile out("/dev/full");
  // These 13 bytes fit in the stream's buffer, so nothing has failed yet.
  std::fwrite(kData.data(), 1, kData.size(), out.stream());
  try {
    out.commit();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "/dev/full: " + std::string(std::strerror(ENOSPC)));
  }
}

TEST_F(OutputFileTest, RefusedTargetsLeaveEverythingAsItWas) {
  fs::create_directory(dir_ / "taken");
  make_file(file("taken/inside"), "kept", 0644);
  fs::create_symlink("taken", dir_ / "to-dir");
  const struct {
    const char* what;
    std::string path;
    std::string why;
  } cases[] = {
      {"directory", file("taken"), std::strerror(EISDIR)},
      {"symlink to a directory", file("to-dir"), std::strerror(EISDIR)},
      {"missing directory", file("missing/shot.png"), std::strerror(ENOENT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      OutputFile out(c.path);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.path + ": " + c.why);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"taken", "taken/inside", "to-dir"}));
    EXPECT_EQ(read_file(file("taken/inside")), "kept");
  }
}

TEST_F(OutputFileTest, UncommittedFileLeavesTheTargetAlone) {
  make_file(file("old.png"), "old", 0644);
  {
    OutputFile out(file("old.png"));
    std::fputs("half a picture", out.stream());
  }
  EXPECT_EQ(read_file(file("old.png")), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"old.png"});
}

// A file written as the program runs: in place from publish() on, so what
// was flushed stays when the writer dies without commit().
TEST_F(OutputFileTest, PublishedFileIsTheTargetFromThenOn) {
  make_file(file("match.rec"), "an older recording", 0640);
  fs::create_symlink("match.rec", file("link.rec"));
  {
    OutputFile out(file("link.rec"));
    std::fputs("header\n", out.stream());
    EXPECT_EQ(read_file(file("match.rec")), "an older recording") << "nothing shows before";
    out.publish();
    EXPECT_EQ(read_file(file("match.rec")), "header\n");
    EXPECT_EQ(mode_of(file("match.rec")), 0640U);
    std::fputs("line\n", out.stream());
    std::fflush(out.stream());
    EXPECT_EQ(read_file(file("match.rec")), "header\nline\n");
  }
  EXPECT_EQ(read_file(file("match.rec")), "header\nline\n") << "kept without commit()";
  EXPECT_EQ(kind_of(file("link.rec")), S_IFLNK) << "the link stays a link";
  EXPECT_EQ(names(), (std::vector<std::string>{"link.rec", "match.rec"}));

  OutputFile again(file("match.rec"));
  std::fputs("x", again.stream());
  again.publish();
  again.commit();
  EXPECT_EQ(read_file(file("match.rec")), "x") << "commit() after publish() closes";
}

// A file being written is locked: a second writer of the same file is
// refused, whether the first already put its file in place (a recording
// from its start on), is replacing the file the second finds, or put it
// there after the second looked; the first's file is never replaced unseen.
TEST_F(OutputFileTest, ASecondWriterOfOneFileIsRefused) {
  const std::string path = file("match.rec");
  const std::string held = path +
                           ": another program is writing it (it holds the file's lock); it "
                           "is left as it is";
  const auto refused = [&](const std::function<void()>& open) {
    try {
      open();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), held);
    }
  };
  {
    OutputFile first(path);
    std::fputs("first\n", first.stream());
    first.publish();
    refused([&] { OutputFile second(path); });
    first.commit();
  }
  EXPECT_EQ(read_file(path), "first\n");
  {
    OutputFile first(path);  // replaces the file: holds it until then
    refused([&] { OutputFile second(path); });
    std::fputs("again\n", first.stream());
    first.commit();
  }
  EXPECT_EQ(read_file(path), "again\n");
  fs::remove(path);
  {
    OutputFile first(path);
    OutputFile second(path);  // both found no file
    std::fputs("first\n", first.stream());
    first.publish();
    std::fputs("second\n", second.stream());
    refused([&] { second.publish(); });
  }
  EXPECT_EQ(read_file(path), "first\n");
  EXPECT_EQ(names(), std::vector<std::string>{"match.rec"});
  OutputFile later(path);  // the writer is gone: its file may be replaced
  std::fputs("later\n", later.stream());
  later.commit();
  EXPECT_EQ(read_file(path), "later\n");
}

// Links are followed as the kernel follows them: 40 in a row, and not one
// more.
TEST_F(OutputFileTest, FortyLinksAreFollowedAndTheFortyFirstIsNot) {
  const auto chain = [&](const std::string& name, int links) {
    fs::create_directory(dir_ / name);
    for (int i = 1; i <= links; ++i) {
      fs::create_symlink(i == links ? "end.png" : "l" + std::to_string(i + 1),
                         dir_ / name / ("l" + std::to_string(i)));
    }
    return file(name + "/l1");
  };
  const std::string forty = chain("forty", 40);
  ASSERT_NO_THROW(write_all(forty));
  EXPECT_EQ(read_file(file("forty/end.png")), kData);
  EXPECT_EQ(kind_of(forty), S_IFLNK);
  // The kernel agrees, both ways.
  const int fd = ::open(forty.c_str(), O_WRONLY);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);

  const std::string forty_one = chain("forty-one", 41);
  EXPECT_LT(::open(forty_one.c_str(), O_WRONLY | O_CREAT, 0666), 0);
  EXPECT_EQ(errno, ELOOP);
  try {
    write_all(forty_one);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), forty_one + ": " + std::strerror(ELOOP));
  }
  EXPECT_FALSE(fs::exists(dir_ / "forty-one" / "end.png"));
}

}  // namespace
}  // namespace os

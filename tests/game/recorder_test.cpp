// Recording: what the recorder writes as the program runs, where it writes
// it, and that a recording made on the headless platform replays to the
// picture the recorded run ended on.
#include "replay/recorder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "flow/program.h"
#include "input/key_script_reader.h"
#include "replay/replay.h"
#include "replay/script_player.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace replay {
namespace {

namespace fs = std::filesystem;
using contract::Moment;
using namespace std::chrono_literals;

// Checks the exact bytes a Recorder leaves in its file after chosen reads, waits and polls. The
// fixture gives each test its own directory, a headless platform for the recorder to wrap, and the
// sink and screen that waits and polls ask for. Some tests hand reads to key_read() themselves and
// move the clock with pass(), so the times in the file can be predicted. The last one sends a
// scripted run through Display, Recorder and platform, then plays the file back with
// replay::run(). How a recorder ends matters throughout: close() adds a trailer, destruction alone
// does not.
constexpr const char* kHeader = "murgolax-recording 1 murgolax " MURGOLAX_VERSION "\n";

class NoSink final : public contract::InputSink {
 public:
  void deliver(const contract::KeyEvent&) override {}
};

class RecorderTest : public test_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    file_ = dir_ / "match.rec";
  }

  // Lets `time` pass on the headless clock, as a delay loop does.
  void pass(Recorder& recorder, contract::Nanos time) {
    recorder.wait_until(headless_.now() + time, Moment::Delay, sink_, screen_);
  }
  std::string written() const { return test_support::read_file(file_); }

  fs::path file_;
  backends::headless::HeadlessPlatform headless_;
  NoSink sink_;
  display::Pixels pixels_{};
  display::Palette palette_{};
  contract::ScreenView screen_{pixels_.data(), &palette_};
};

TEST_F(RecorderTest, IdleRunsAndKeysGoOutWithTheirTimesAsTheProgramRuns) {
  Recorder recorder(RecordingFile(file_.string()), headless_);
  EXPECT_EQ(written(), kHeader) << "the header is there before the first read";

  for (int i = 0; i < 3; ++i) recorder.key_read("");
  EXPECT_EQ(written(), kHeader) << "idle reads are held";
  recorder.key_read("a");
  std::string want = std::string(kHeader) + "@0 idle*3 @0 a\n";
  EXPECT_EQ(written(), want) << "a key goes out at once";

  // Idle reads are held until the oldest is kFlushEvery old.
  for (int ms : {50, 30, 30}) {
    pass(recorder, std::chrono::milliseconds(ms));
    recorder.key_read("");
  }
  EXPECT_EQ(written(), want) << "reads at 50, 80 and 110 ms";
  pass(recorder, 50ms);
  recorder.key_read("");
  want += "@50 idle*4\n";
  EXPECT_EQ(written(), want) << "the run goes out at the read 110 ms after its first";

  recorder.key_read(std::string("\0H", 2));
  recorder.key_read(" ");
  recorder.key_read("\x03");
  want += "@160 ext:72\n@160 space\n@160 chr:3\n";
  EXPECT_EQ(written(), want);

  // A long wait writes what is held before it starts.
  recorder.key_read("");
  pass(recorder, 1000ms);
  want += "@160 idle\n";
  EXPECT_EQ(written(), want);
  recorder.key_read("");
  pass(recorder, 60ms);
  recorder.poll(Moment::Delay, sink_, screen_);
  EXPECT_EQ(written(), want) << "a poll writes nothing younger than kFlushEvery";
  pass(recorder, 50ms);
  recorder.poll(Moment::Put, sink_, screen_);
  want += "@1160 idle\n";
  EXPECT_EQ(written(), want) << "a poll writes what has been held kFlushEvery";

  recorder.key_read("");
  pass(recorder, 20ms);
  EXPECT_FALSE(headless_.closed());
  recorder.close();
  want += "@1270 idle\nend reads=14 ms=1290\n";
  EXPECT_EQ(written(), want) << "close writes what is held and the trailer";
  EXPECT_TRUE(headless_.closed()) << "and closes the wrapped platform";

  input::ScriptReader reader(want);
  input::Step step;
  while (reader.next(step)) {
  }
  ASSERT_TRUE(reader.trailer());
  EXPECT_EQ(reader.trailer()->reads, 14);
  EXPECT_EQ(reader.reads(), 14);
}

TEST_F(RecorderTest, EndedByAnErrorKeepsTheReadsWithoutATrailer) {
  {
    Recorder recorder(RecordingFile(file_.string()), headless_);
    recorder.key_read("");
    recorder.key_read("");
  }
  EXPECT_EQ(written(), std::string(kHeader) + "@0 idle*2\n");
  EXPECT_EQ(input::count_reads(written()), 2) << "a recording without its trailer still plays";
}

TEST_F(RecorderTest, AnExistingFileIsReplacedWholeNotWrittenInto) {
  { std::ofstream(file_) << "an older recording\n"; }
  { RecordingFile never_started(file_.string()); }
  EXPECT_EQ(written(), "an older recording\n") << "a recorder never wrapped round a window";
  const fs::path link = dir_ / "link.rec";
  fs::create_hard_link(file_, link);
  RecordingFile opened(file_.string());
  EXPECT_EQ(written(), "an older recording\n");
  Recorder recorder(std::move(opened), headless_);
  EXPECT_EQ(written(), kHeader);
  EXPECT_EQ(test_support::read_file(link), "an older recording\n")
      << "the old file itself was not touched";
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644U);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2) << "no temporary file left beside it";
}

TEST_F(RecorderTest, APipeIsWrittenDirectly) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reading end is opened first, and without blocking, so that it returns before there is a
  // writer and the recorder then finds a reader waiting.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    Recorder recorder(RecordingFile(fifo.string()), headless_);
    recorder.key_read("q");
  }
  char buffer[256] = {};
  const ssize_t n = ::read(reader, buffer, sizeof buffer - 1);
  ::close(reader);
  // A failed read gives -1, which would become a huge length if converted, so it counts as no
  // bytes. The recorder was destroyed and not closed, hence no trailer.
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0),
            std::string(kHeader) + "@0 q\n");
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the pipe is still a pipe";
}

// A write that fails stops the recording where it was: the file keeps its
// whole lines, the user is told once, the program goes on, and the reason
// says after which read it stopped: the last one the file keeps. Two ways for a write to fail: a
// file that may grow no further in the middle of a line (a full disk), and a pipe whose reader has
// gone.
TEST_F(RecorderTest, AFailedWriteStopsTheRecordingAfterItsLastWholeLine) {
  std::vector<std::string> told;
  const auto tell = [&](const std::string& line) { told.push_back(line); };
  const std::string header = kHeader;
  {
    // Room for the header, one line of 5 bytes and 3 bytes of the next.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = header.size() + 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Recorder recorder(RecordingFile(file_.string(), tell), headless_);
    recorder.key_read("a");
    pass(recorder, 1500ms);
    recorder.key_read("b");
    recorder.key_read("c");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(written(), header + "@0 a\n") << "the cut line was taken back";
    const std::string where =
        "the recording to " + file_.string() + " stopped after read 1, 1.5 s in: ";
    EXPECT_EQ(recorder.failure(), where + std::strerror(EFBIG));
    EXPECT_EQ(input::count_reads(written()), 1) << "the read it names is the file's last";
    EXPECT_EQ(told, std::vector<std::string>{recorder.failure() + "; the game goes on unrecorded"});
    recorder.close();
    EXPECT_TRUE(headless_.closed());
    EXPECT_EQ(written(), header + "@0 a\n") << "no trailer after the recording stopped";
    EXPECT_EQ(input::check_script(written()).cut_line, std::nullopt);
  }
  told.clear();
  {
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    backends::headless::HeadlessPlatform inner;
    Recorder recorder(RecordingFile(fifo.string(), tell), inner);
    recorder.key_read("q");
    ::close(reader);
    recorder.key_read("r");
    std::signal(SIGPIPE, old_handler);
    EXPECT_EQ(recorder.failure(), "the recording to " + fifo.string() +
                                      " stopped after read 1, 0.0 s in: " + std::strerror(EPIPE));
    EXPECT_EQ(told.size(), 1U);
  }
}

// The three paths are a directory, a file under a missing parent, and a device that can be opened
// but reports no space on every write.
TEST_F(RecorderTest, PlacesThatCannotBeWrittenAreRefusedNamingThem) {
  for (const std::string& path :
       {dir_.string(), (dir_ / "no/such/dir.rec").string(), std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    try {
      Recorder recorder(RecordingFile(path),
                        headless_);  // /dev/full fails here, as the header goes out
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(fs::is_directory(dir_));
  // The missing parent directories must not be created on the way.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

// The real game on the headless platform, typed by a script and recorded:
// the recording replays to the picture the run ended on. The script's
// pauses and idle stretches become idle reads.
std::string match_script() {
  std::string script = "idle*30 i idle*5 x idle*200 p";
  // Each string is one round of moves; 60 rounds use each of the five 12 times.
  const char* const moves[] = {". 4 . 4 . 4 . 4 0", ", , 6 6 space", "idle*40 . . 0 pause A 0",
                               "> > 4 4 space idle*3 0", ", . , . 6 4 space"};
  for (int round = 0; round < 60; ++round) {
    script += ' ';
    script += moves[round % 5];
    // True for rounds 6, 13 and so on up to 55, eight in all, so the extra keys follow different
    // moves each time.
    if (round % 7 == 6) script += " c C";
  }
  return script + " q n idle*20 , space";
}

struct RecordedRun {
  std::string recording;
  display::Pixels pixels{};
  display::Palette palette{};
  long reads = 0;
};

// Thrown from the platform's callback to unwind run_program() when the script has no step left for
// a read.
struct ScriptDone {};

RecordedRun record(const fs::path& file, bool close) {
  ScriptPlayer player(match_script());
  backends::headless::HeadlessPlatform headless(
      [&](Moment moment, backends::headless::HeadlessPlatform& h) {
        if (!player.feed(moment, h)) throw ScriptDone{};
      });
  auto run = std::make_unique<RecordedRun>();
  {
    Recorder recorder(RecordingFile(file.string()), headless);
    display::Display display(recorder);
    try {
      flow::run_program(display);
    } catch (const ScriptDone&) {
    }
    if (close) recorder.close();
    run->pixels = display.pixels();
    run->palette = display.palette();
    run->reads = player.key_reads();
  }
  run->recording = test_support::read_file(file);
  return *run;
}

TEST_F(RecorderTest, AHeadlessRunReplaysToTheSamePicture) {
  for (bool close : {true, false}) {
    SCOPED_TRACE(close ? "with the trailer" : "cut off after a line, no trailer");
    const auto run = std::make_unique<RecordedRun>(record(file_, close));
    // The script contains pauses, but a paused read returns nothing, so the recording may show it
    // only as idle.
    EXPECT_EQ(run->recording.find("pause"), std::string::npos);
    EXPECT_NE(run->recording.find("idle*"), std::string::npos);
    // Both parts hold only for a closed recording. Without close() the trailer is missing, so the
    // left side is false as well.
    EXPECT_EQ(
        run->recording.ends_with("\n") && run->recording.find("\nend reads=") != std::string::npos,
        close);
    const auto replayed = std::make_unique<Outcome>(replay::run(run->recording));
    EXPECT_EQ(replayed->key_reads, run->reads) << "the replay stops at the same read";
    EXPECT_TRUE(replayed->pixels == run->pixels) << "the final pictures differ";
    EXPECT_EQ(replayed->palette, run->palette);
  }
}

}  // namespace
}  // namespace replay

// The stack of platforms the game runs on, built on a headless window:
// however a run ends, the whole stack is closed (the recording gets its
// trailer, the window is handed back) and the ending gives its exit status.
#include "app/game_stack.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/exit.h"
#include "backends/headless/headless.h"
#include "display/errors.h"
#include "input/key_script_reader.h"
#include "net/net_link.h"
#include "net/net_play.h"
#include "output/gif_writer.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class GameStackTest : public test_support::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    file_ = dir_ / "run.rec";
  }

  // Plays `program` recorded on `window`; returns the exit status.
  int play_recorded(contract::Platform& window,
                    const std::function<void(display::Display&)>& program) {
    app::GameOptions options;
    options.record = file_.string();
    return app::play(window, options, app::open_game_files(options), program);
  }

  fs::path file_;
};

// A program that reads three keys and then ends as `end` does.
std::function<void(display::Display&)> reads_then(std::function<void()> end) {
  return [end](display::Display& d) {
    for (int i = 0; i < 3; ++i) static_cast<void>(d.read_key());
    end();
  };
}

TEST_F(GameStackTest, EveryEndingClosesTheWholeStackWithItsStatus) {
  const struct {
    const char* name;
    std::function<void()> end;
    int status;
  } cases[] = {
      {"a display error", [] { display::fail(display::kIllegalFunctionCall); }, 1},
      {"the window closed", [] { throw contract::QuitRequested{}; }, 0},
      {"a failure below the game", [] { throw std::runtime_error("lost"); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backends::headless::HeadlessPlatform window;
    EXPECT_EQ(play_recorded(window, reads_then(c.end)), c.status);
    EXPECT_TRUE(window.closed());
    const std::string recording = test_support::read_file(file_);
    EXPECT_NE(recording.find("\nend reads=3 "), std::string::npos) << recording;
  }
}

TEST_F(GameStackTest, TheProgramsOwnEndKeepsItsStatus) {
  backends::headless::HeadlessPlatform window;
  EXPECT_EQ(play_recorded(window,
                          [](display::Display& d) {
                            static_cast<void>(d.read_key());
                            d.end_program();
                          }),
            0);
  EXPECT_TRUE(window.closed());
  EXPECT_NE(test_support::read_file(file_).find("\nend reads=1 "), std::string::npos);
}

// A UDP port on loopback that another socket holds.
class TakenPort {
 public:
  TakenPort() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      port_ = 0;
    } else {
      port_ = ntohs(address.sin_port);
    }
  }
  ~TakenPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  TakenPort(const TakenPort&) = delete;
  TakenPort& operator=(const TakenPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_;
};

TEST_F(GameStackTest, ANetworkThatCannotBeUsedClosesTheRestWith2) {
  const TakenPort taken;
  ASSERT_NE(taken.port(), 0);
  backends::headless::HeadlessPlatform window;
  app::GameOptions options;
  options.host = taken.port();
  options.bind = "127.0.0.1";
  options.record = file_.string();
  EXPECT_EQ(app::play(window, options, app::open_game_files(options),
                      [](display::Display&) { ADD_FAILURE() << "ran"; }),
            2);
  EXPECT_TRUE(window.closed());
  EXPECT_NE(test_support::read_file(file_).find("\nend reads=0 "), std::string::npos)
      << test_support::read_file(file_);
}

// Online play's notices are no part of the game: a recording made while the
// host waits holds none of the waiting screen's reads (here: the Escape that
// gives up, and the idle reads before it), so that it replays as the game
// was played.
TEST_F(GameStackTest, TheWaitingNoticeIsNotRecorded) {
  int polls = 0;
  backends::headless::HeadlessPlatform window(
      [&](contract::Moment, backends::headless::HeadlessPlatform& h) {
        if (++polls == 3) h.push_key("\x1b");
      });
  app::GameOptions options;
  options.host = 0;  // any free port
  options.bind = "127.0.0.1";
  options.record = file_.string();
  EXPECT_EQ(app::play(window, options, app::open_game_files(options),
                      [](display::Display&) { ADD_FAILURE() << "ran"; }),
            0);
  EXPECT_GE(polls, 3);
  EXPECT_TRUE(window.closed());
  EXPECT_NE(test_support::read_file(file_).find("\nend reads=0 "), std::string::npos)
      << test_support::read_file(file_);
}

// The statuses both programs' manuals list, one row per way a run ends.
TEST(Exit, EachWayARunEndsHasItsStatus) {
  const struct {
    std::exception_ptr error;
    int status;
    std::string message;
    bool show;
  } cases[] = {
      {std::make_exception_ptr(display::ProgramEnd{0}), 0, "", false},
      {std::make_exception_ptr(contract::QuitRequested{}), 0, "", false},
      {std::make_exception_ptr(net::SessionEnded{net::SessionEnded::Why::PeerLeft, "left"}), 0,
       "left", true},
      {std::make_exception_ptr(net::SessionEnded{net::SessionEnded::Why::OutOfStep, "step"}), 1,
       "step", true},
      {std::make_exception_ptr(net::SessionEnded{net::SessionEnded::Why::Refused, "no"}), 1, "no",
       true},
      {std::make_exception_ptr(net::NetError("port taken")), 2, "port taken", false},
      {std::make_exception_ptr(input::ScriptError("line 1")), 2, "line 1", false},
      {std::make_exception_ptr(backends::headless::Stalled{}), 1,
       "the game waits in a pause that no key ends", false},
      {std::make_exception_ptr(output::GifError("a.gif: full")), 1, "cannot write GIF a.gif: full",
       false},
      {std::make_exception_ptr(display::Error(display::kOverflow)), 1, "Overflow", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const app::Exit exit = app::exit_of(c.error);
    EXPECT_EQ(exit.status, c.status);
    EXPECT_EQ(exit.message, c.message);
    EXPECT_EQ(exit.show, c.show);
  }
}

}  // namespace

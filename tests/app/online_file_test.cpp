// Online play's settings file: where it is, and what it may say.
#include "app/online_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/terminal_qr.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(OnlineFile, ItLivesBesideTheKeysFile) {
  EXPECT_EQ(app::default_online_file("/x/conf", "/home/a"), "/x/conf/murgolax/online.conf");
  EXPECT_EQ(app::default_online_file(nullptr, "/home/a"), "/home/a/.config/murgolax/online.conf");
  EXPECT_EQ(app::default_online_file(nullptr, nullptr), "");
}

class OnlineFileTest : public test_support::TempDirTest {
 protected:
  std::string write(const std::string& text) {
    const std::string path = file("online.conf");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(OnlineFileTest, TheLobbyIsReadAndAnythingElseRefusedWithItsLine) {
  EXPECT_EQ(app::read_lobby(write("# mine\n\n  lobby = http://l:8080/  \n")), "http://l:8080/");
  EXPECT_EQ(app::read_lobby(write("# nothing yet\n")), std::nullopt);
  EXPECT_EQ(app::read_lobby(file("missing.conf")), std::nullopt);
  EXPECT_EQ(app::read_lobby(""), std::nullopt);
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {
           Case{"lobby http://l/\n", "line 1: give NAME = VALUE"},
           Case{"\nserver = http://l/\n", "line 2: 'server' is no setting: give lobby"},
           Case{"lobby = a\nlobby = b\n", "line 2: the lobby is named twice"},
           Case{"lobby =\n", "line 1: the lobby's address is missing"},
       }) {
    const std::string path = write(c.text);
    try {
      app::read_lobby(path);
      ADD_FAILURE() << c.text;
    } catch (const app::OnlineFileError& error) {
      EXPECT_EQ(std::string(error.what()), path + ": " + c.error);
    }
  }
}

TEST(TerminalQr, ALinkBecomesASquareOfHalfBlocks) {
  const std::string qr = app::terminal_qr("http://lobby.example.org/#join=ABCDEFG&key=x");
  ASSERT_FALSE(qr.empty());
  // Version 3 or so: 29 modules and a quiet zone of 2 on each side, two
  // rows to a line.
  std::size_t lines = 0, start = 0;
  std::size_t width = std::string::npos;
  while (start < qr.size()) {
    const auto end = qr.find('\n', start);
    std::size_t columns = 0;
    for (std::size_t i = start; i < end; ++i) columns += (qr[i] & 0xC0) != 0x80;  // UTF-8 starts
    if (width == std::string::npos) width = columns;
    EXPECT_EQ(columns, width);
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(lines, (width + 1) / 2);
  EXPECT_GE(width, 25u);
}

}  // namespace

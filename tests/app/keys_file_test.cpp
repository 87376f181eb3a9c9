// The window's keys file: where it is looked for, and what is refused.
#include "app/keys_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using contract::Player;
using contract::TankAction;

TEST(KeysFile, TheDefaultFileFollowsXdgConfigHome) {
  EXPECT_EQ(app::default_keys_file("/x/conf", "/home/a"), "/x/conf/murgolax/keys.conf");
  // Unset, empty or relative: ignored, as the XDG base directories say.
  EXPECT_EQ(app::default_keys_file(nullptr, "/home/a"), "/home/a/.config/murgolax/keys.conf");
  EXPECT_EQ(app::default_keys_file("", "/home/a"), "/home/a/.config/murgolax/keys.conf");
  EXPECT_EQ(app::default_keys_file("conf", "/home/a"), "/home/a/.config/murgolax/keys.conf");
  EXPECT_EQ(app::default_keys_file(nullptr, nullptr), "");
  EXPECT_EQ(app::default_keys_file(nullptr, ""), "");
}

class KeysFileTest : public test_support::TempDirTest {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // What read_keys_file refuses, or "" when it reads the file.
  std::string refusal(const std::optional<std::string>& path, const std::string& fallback) {
    try {
      app::read_keys_file(path, fallback);
    } catch (const app::KeysFileError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(KeysFileTest, TheFileGivesThePlayersKeys) {
  const std::string path = write("keys.conf", "set = letters\nplayer1.fire = enter\n");
  for (const auto& [given, fallback] :
       {std::pair<std::optional<std::string>, std::string>{path, file("none.conf")},
        {std::nullopt, path}}) {
    const input::KeyBindings keys = app::read_keys_file(given, fallback);
    EXPECT_EQ(keys.key(Player::One, TankAction::Fire), "\r");
    EXPECT_EQ(keys.key(Player::Two, TankAction::Left), "a");
  }
}

TEST_F(KeysFileTest, NoFileOfOnesOwnGivesTheGamesKeys) {
  EXPECT_EQ(app::read_keys_file(std::nullopt, file("none.conf")), input::KeyBindings());
  EXPECT_EQ(app::read_keys_file(std::nullopt, ""), input::KeyBindings());
}

TEST_F(KeysFileTest, ABadFileIsRefusedInOneLineNamingIt) {
  const std::string bad = write("bad.conf", "# mine\nplayer1.left = p\n");
  EXPECT_EQ(refusal(bad, ""), bad + ": line 2: p is a menu key");
  EXPECT_EQ(refusal(std::nullopt, bad), bad + ": line 2: p is a menu key");
  // --keys-config names a file that must be there; the default one need not.
  EXPECT_EQ(refusal(file("none.conf"), ""), file("none.conf") + ": No such file or directory");
  EXPECT_EQ(refusal(dir_.string(), ""), dir_.string() + ": Is a directory");
  const std::string long_file = write("long.conf", std::string(70 * 1024, '#'));
  EXPECT_EQ(refusal(long_file, ""), long_file + ": line 1: longer than 64 KiB");
}

}  // namespace

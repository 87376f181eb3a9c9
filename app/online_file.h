#pragma once
// Online play's settings file, beside the keys file in the settings folder:
// $XDG_CONFIG_HOME/murgolax/online.conf (~/.config/murgolax/online.conf
// when XDG_CONFIG_HOME is unset or not an absolute path). It names the
// lobby that --lobby without a URL, and --join or --spectate with a room's
// code, use:
//
//   # comments and blank lines are ignored
//   lobby = http://lobby.example.org/

#include <optional>
#include <stdexcept>
#include <string>

namespace app {

// A settings file that cannot be used: one line naming the file and line.
class OnlineFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the file is, from the environment's XDG_CONFIG_HOME and HOME
// (either may be null); empty when neither gives a place.
std::string default_online_file(const char* xdg_config_home, const char* home);

// The lobby that `path` names; none when the file is missing or names none.
// Throws OnlineFileError for anything it does not understand.
std::optional<std::string> read_lobby(const std::string& path);

}  // namespace app

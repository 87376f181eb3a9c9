#pragma once
// The players' own keys in the window: the settings file
// $XDG_CONFIG_HOME/murgolax/keys.conf (~/.config/murgolax/keys.conf when
// XDG_CONFIG_HOME is unset or not an absolute path), or the file that
// --keys-config names; its text as input/key_bindings.h reads it.

#include <optional>
#include <stdexcept>
#include <string>

#include "input/key_bindings.h"

namespace app {

// A keys file that cannot be used: one line, naming the file (and the line
// of a bad entry).
class KeysFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the settings file is looked for without --keys-config, from the
// environment's XDG_CONFIG_HOME and HOME (either may be null); empty when
// neither gives a place.
std::string default_keys_file(const char* xdg_config_home, const char* home);

// The keys of `path` (--keys-config, which must be there), or of the
// default file when there is one; the game's own keys when there is none.
// Throws KeysFileError.
input::KeyBindings read_keys_file(const std::optional<std::string>& path,
                                  const std::string& default_path);

}  // namespace app

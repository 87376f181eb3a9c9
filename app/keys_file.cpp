#include "app/keys_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "contract/shown_text.h"

namespace app {

namespace {

// More than any keys file, less than memory minds.
constexpr std::streamsize kMostBytes = 64 * 1024;

}  // namespace

std::string default_keys_file(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/')
    return std::string(xdg_config_home) + "/murgolax/keys.conf";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/murgolax/keys.conf";
  return "";
}

input::KeyBindings read_keys_file(const std::optional<std::string>& path,
                                  const std::string& default_path) {
  const std::string name = path ? *path : default_path;
  if (name.empty()) return input::KeyBindings();
  const std::string shown = contract::shown_path(name);
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    // No settings file of one's own: the game's keys.
    if (!path && errno == ENOENT) return input::KeyBindings();
    throw KeysFileError(shown + ": " + std::strerror(errno));
  }
  std::string text(static_cast<std::size_t>(kMostBytes) + 1, '\0');
  in.read(text.data(), kMostBytes + 1);
  if (in.bad()) throw KeysFileError(shown + ": " + std::strerror(errno));
  text.resize(static_cast<std::size_t>(in.gcount()));
  try {
    return input::KeyBindings::parse(text);
  } catch (const input::BindingsError& error) {
    throw KeysFileError(shown + ": " + error.what());
  }
}

}  // namespace app

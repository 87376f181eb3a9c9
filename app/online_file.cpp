#include "app/online_file.h"

#include <fstream>

#include "app/keys_file.h"

namespace app {

namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

constexpr std::size_t kMaxLine = 1024;

}  // namespace

std::string default_online_file(const char* xdg_config_home, const char* home) {
  // The keys file's folder.
  const std::string keys = default_keys_file(xdg_config_home, home);
  return keys.empty() ? "" : keys.substr(0, keys.rfind('/') + 1) + "online.conf";
}

std::optional<std::string> read_lobby(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::optional<std::string> lobby;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto where = path + ": line " + std::to_string(number) + ": ";
    if (line.size() > kMaxLine) throw OnlineFileError(where + "longer than 1024 bytes");
    const std::string text = trim(line);
    if (text.empty() || text.starts_with('#')) continue;
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw OnlineFileError(where + "give NAME = VALUE");
    const std::string name = trim(text.substr(0, equals)), value = trim(text.substr(equals + 1));
    if (name != "lobby") throw OnlineFileError(where + "'" + name + "' is no setting: give lobby");
    if (lobby) throw OnlineFileError(where + "the lobby is named twice");
    if (value.empty()) throw OnlineFileError(where + "the lobby's address is missing");
    lobby = value;
  }
  return lobby;
}

}  // namespace app

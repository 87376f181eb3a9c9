#include "replay/script_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "contract/shown_text.h"
#include "input/key_script_reader.h"

namespace replay {

std::string read_script_file(const std::string& path) {
  const bool stdin_ = path == "-";
  const std::string name = stdin_ ? "standard input" : contract::shown_path(path);
  const int fd = stdin_ ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw std::runtime_error(name + ": " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    const std::size_t room = kMaxScriptBytes + 1 - text.size();
    text.append(buffer, std::min(static_cast<std::size_t>(n), room));
    if (text.size() > kMaxScriptBytes) break;
  }
  if (!stdin_) ::close(fd);
  if (error != 0) throw std::runtime_error(name + ": " + std::strerror(error));
  if (text.size() > kMaxScriptBytes) {
    // Where the limit falls, for the message.
    text.pop_back();
    const auto line = 1 + std::count(text.begin(), text.end(), '\n');
    const std::size_t last_break = text.rfind('\n');
    const std::size_t column =
        text.size() - (last_break == std::string::npos ? 0 : last_break + 1) + 1;
    throw input::ScriptError(name + ": line " + std::to_string(line) + ", column " +
                             std::to_string(column) + ": the file goes on past " +
                             std::to_string(kMaxScriptBytes >> 20) +
                             " MiB, longer than any key script or recording");
  }
  return text;
}

}  // namespace replay

#include "lobby/page_files.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lobby {

std::optional<std::string> page_file(const std::string& directory, std::string_view target) {
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (path == "/") path = "/index.html";
  if (path.size() < 2 || path.size() > 200 || path.front() != '/') return std::nullopt;
  bool name_start = true;
  for (char c : path.substr(1)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '/';
    if (!plain) return std::nullopt;
    // No empty names ("//"), no "." or ".." or hidden files.
    if (name_start && (c == '/' || c == '.')) return std::nullopt;
    name_start = c == '/';
  }
  if (name_start) return std::nullopt;  // ends in '/'
  return directory + std::string(path);
}

std::string_view media_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  }};
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace lobby

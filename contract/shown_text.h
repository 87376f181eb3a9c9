#pragma once
// Text from outside (a token of a script, a path) as it goes into a
// one-line message: every byte that would not print as itself on a
// terminal (a line end, an escape sequence, any byte beyond ASCII) is
// shown as \xNN, and a long text is cut short, so that a message stays one
// readable line whatever it names.

#include <cstddef>
#include <string>
#include <string_view>

namespace contract {

// The text in double quotes, escaped, at most `longest` bytes of it, with
// " (cut short)" after a longer one: "ab\x1B[2J".
inline std::string quoted(std::string_view text, std::size_t longest = 40) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 32 && byte <= 126) {
      out += text[i];
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  out += '"';
  if (text.size() > longest) out += " (cut short)";
  return out;
}

// The most of a path a message shows.
inline constexpr std::size_t kLongestShownPath = 160;

// A path as a message names it: as it is when it is plain printable ASCII
// of at most kLongestShownPath bytes, else quoted() to that length.
inline std::string shown_path(std::string_view path) {
  bool plain = !path.empty() && path.size() <= kLongestShownPath;
  for (char c : path) plain = plain && c >= 32 && c <= 126;
  return plain ? std::string(path) : quoted(path, kLongestShownPath);
}

}  // namespace contract

#pragma once
// Reading a key script or a recording from a file, or "-" for standard
// input. The file is read up to kMaxScriptBytes and no further, so a huge
// file or an endless stream is refused quickly.

#include <cstddef>
#include <string>

namespace replay {

// 16 MiB: hours of recorded play.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;

// The file's text. Throws ScriptError for a file longer than the limit
// (naming the line and column where it goes past it) and
// std::runtime_error when it cannot be read; both messages start with the
// path ("standard input" for "-").
std::string read_script_file(const std::string& path);

}  // namespace replay

#pragma once
// A whole file read back, byte for byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

// All that `path` holds; "" when it cannot be opened.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace test_support

#include "tests/support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& name) {
  std::string pattern = (fs::path(::testing::TempDir()) / (name + "_XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TempDirTest::SetUp() {
  // A parameterised suite's name holds a '/'.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  temp_.emplace(name);
  dir_ = temp_->path();
}

void TempDirTest::TearDown() {
  temp_.reset();
}

}  // namespace test_support

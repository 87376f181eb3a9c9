#pragma once
// A fresh folder for a test's files, of its own even when tests run at the
// same time, removed with all it holds when the test is over.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

class TempDir {
 public:
  // A new folder NAME_XXXXXX under the tests' temporary directory
  // (::testing::TempDir()). Throws std::runtime_error when none can be made.
  explicit TempDir(const std::string& name = "murgolax");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name, as a string: the way the programs under test take it.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A test whose files go to dir_, a TempDir named after the test suite. A
// fixture with a SetUp of its own calls this one first.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // dir_ / name, as a string.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;

 private:
  std::optional<TempDir> temp_;
};

}  // namespace test_support

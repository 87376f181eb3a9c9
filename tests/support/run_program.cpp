#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace test_support {

namespace {

struct Streams {
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string err = "/dev/null";
};

// The environment without the variables in `unset`.
std::vector<char*> environment(const std::vector<std::string>& unset) {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(unset.begin(), unset.end(), name) == unset.end()) env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

pid_t spawn(const std::vector<std::string>& argv, const Streams& streams,
            const std::vector<std::string>& unset) {
  if (argv.empty()) return -1;
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  std::vector<char*> env = environment(unset);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, streams.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&files, 2, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, pointers[0], &files, nullptr, pointers.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  return error == 0 ? pid : -1;
}

}  // namespace

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

pid_t start(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
  return spawn(argv, {"/dev/null", out, err}, {});
}

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  std::size_t from = 0;
  while (from <= folders.size()) {
    std::size_t to = folders.find(':', from);
    if (to == std::string::npos) to = folders.size();
    const std::string folder = to > from ? folders.substr(from, to - from) : ".";
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

Ran run(const std::vector<std::string>& argv, const RunOptions& options) {
  const TempDir dir("run");
  Streams streams{options.input_file, dir.file("out"), dir.file("err")};
  if (options.input_file.empty()) {
    streams.in = dir.file("in");
    std::ofstream(streams.in, std::ios::binary) << options.input;
  }
  Ran ran;
  const pid_t pid = spawn(argv, streams, options.unset_env);
  if (pid < 0) return ran;
  const int status = wait_for(pid);
  if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  ran.out = read_file(streams.out);
  ran.err = read_file(streams.err);
  return ran;
}

}  // namespace test_support

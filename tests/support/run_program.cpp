#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace test_support {

namespace {

// Where a program's standard streams go: a file to open, or a descriptor
// of the test's (`out_fd`, for the pipe of a Process); "" leaves the
// test's own.
struct Streams {
  std::string in = "/dev/null";
  std::string out = "/dev/null";  // "-": closed
  std::string err = "/dev/null";
  int out_fd = -1;
  bool err_on_out = false;  // standard error where standard output goes
};

// The environment: `set` (NAME=VALUE) first, which getenv() finds first,
// then the test's own without the variables in `unset`.
std::vector<std::string> environment(const std::vector<std::string>& set,
                                     const std::vector<std::string>& unset) {
  std::vector<std::string> env = set;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(unset.begin(), unset.end(), name) == unset.end()) env.push_back(entry);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> all;
  for (std::string& w : words) all.push_back(w.data());
  all.push_back(nullptr);
  return all;
}

pid_t spawn(std::vector<std::string> argv, const Streams& streams, std::vector<std::string> env) {
  if (argv.empty()) return -1;
  const std::vector<char*> args = pointers(argv);
  const std::vector<char*> envp = pointers(env);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const int write = O_WRONLY | O_CREAT | O_TRUNC;
  if (!streams.in.empty())
    posix_spawn_file_actions_addopen(&files, 0, streams.in.c_str(), O_RDONLY, 0);
  if (streams.out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&files, streams.out_fd, 1);
  } else if (streams.out == "-") {
    posix_spawn_file_actions_addclose(&files, 1);
  } else if (!streams.out.empty()) {
    posix_spawn_file_actions_addopen(&files, 1, streams.out.c_str(), write, 0644);
  }
  if (streams.err_on_out) {
    posix_spawn_file_actions_adddup2(&files, 1, 2);
  } else if (!streams.err.empty()) {
    posix_spawn_file_actions_addopen(&files, 2, streams.err.c_str(), write, 0644);
  }
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), envp.data());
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
  return spawn(argv, {"/dev/null", out, err}, environment({}, {}));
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
  Streams streams{options.input_file, dir.file("out"), dir.file("err"), -1};
  if (!options.output_file.empty()) streams.out = options.output_file;
  if (options.input_file.empty()) {
    streams.in = dir.file("in");
    std::ofstream(streams.in, std::ios::binary) << options.input;
  }
  Ran ran;
  const pid_t pid = spawn(argv, streams, environment({}, options.unset_env));
  if (pid < 0) return ran;
  const int status = wait_for(pid);
  if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  if (options.output_file.empty()) ran.out = read_file(streams.out);
  ran.err = read_file(streams.err);
  return ran;
}

Process::Process(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment_set, bool errors_too) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_ = spawn(argv, {"", "", "", pipe_ends[1], errors_too}, environment(environment_set, {}));
  close(pipe_ends[1]);
  out_ = pipe_ends[0];
  if (pid_ < 0) throw std::runtime_error("cannot start " + program);
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::exchange(other.out_, -1)),
      pending_(std::move(other.pending_)) {}

Process::~Process() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    wait();
  }
  if (out_ >= 0) close(out_);
}

std::optional<std::string> Process::line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{out_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[512];
    const ssize_t got = read(out_, chunk, sizeof chunk);
    if (got <= 0) return std::nullopt;
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

void Process::kill_now() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait();
}

int Process::wait() {
  if (pid_ <= 0) return -1;
  const int status = wait_for(pid_);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test_support

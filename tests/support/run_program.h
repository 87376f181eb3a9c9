#pragma once
// Programs run from a test as a user runs them, without a shell between:
// the arguments go as they are, so none needs quoting.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct RunOptions {
  std::string input{};                   // standard input, unless input_file names one
  std::string input_file{};              // a file to read standard input from
  std::vector<std::string> unset_env{};  // variables the program does not get
  // Standard output to this file (/dev/full, say) instead of Ran::out; "-"
  // leaves it closed, as the shell's >&- does.
  std::string output_file{};
};

// What a program that ran to its end did.
struct Ran {
  int status = -1;  // its exit status; -1 when a signal ended it or it did not start
  std::string out;  // all it wrote on standard output
  std::string err;  // and on standard error
};

// Runs `argv` (argv[0] a path, or a name looked up in PATH) to its end.
Ran run(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts `argv` without waiting for it, standard input from /dev/null, its
// standard output to the file `out` and standard error to `err` (both opened
// for writing, created when missing). Returns its process id, -1 when it
// cannot start.
pid_t start(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
            const std::string& err = "/dev/null");

// Waits for `pid` to end; returns its wait status (WIFEXITED and the rest).
int wait_for(pid_t pid);

// Whether a program `name` is in a folder of PATH, as run() would find it.
bool on_path(const std::string& name);

// A program that runs beside the test (a server, say), its standard output
// on a pipe for the test to read line by line; ended (SIGTERM, then waited
// for) when it goes out of scope.
class Process {
 public:
  // `program` (a path) with `arguments`; `environment` (NAME=VALUE) is set
  // over the test's own; with `errors_too` its standard error comes on the
  // same pipe. Throws std::runtime_error when it cannot start.
  Process(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment = {}, bool errors_too = false);
  Process(Process&& other) noexcept;
  Process& operator=(Process&&) = delete;
  ~Process();
  // The next line of its standard output, waiting at most `timeout`;
  // nothing at its end or on time-out.
  std::optional<std::string> line(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void kill_now();  // SIGKILL, as a crash
  int wait();       // its exit status, 128 + the signal's number when one ended it
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace test_support

#include "cli/finish.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace cli {

int flush_standard_output(int status, const char* program) {
  // errno is what the first write that failed left, or what the flush does.
  std::cout.flush();
  const bool sent =
      static_cast<bool>(std::cout) && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (sent) return status;
  const int error = errno;
  std::cerr << program << ": cannot write to standard output: "
            << (error != 0 ? std::strerror(error) : "write failed") << '\n';
  return 1;
}

int finish(const Finish& finish, const char* program) {
  if (finish.status != 0) {
    std::cerr << finish.text;
    return finish.status;
  }
  errno = 0;
  std::cout << finish.text;
  return flush_standard_output(0, program);
}

}  // namespace cli

#pragma once
// A real murgolax-lobby on loopback for the tests of play by code, on a port
// of the system's choosing, ended with the test.

#include <stdexcept>
#include <string>
#include <vector>

#include "net/rtc/lobby_client.h"
#include "tests/support/run_program.h"

namespace test_support {

struct LobbyProcess {
  Process process;
  net::rtc::LobbyUrl url;
  // `options`: more of the lobby's options.
  explicit LobbyProcess(std::vector<std::string> options = {})
      : process(MURGOLAX_LOBBY_EXE, with_options(std::move(options))) {
    const auto line = process.line();
    const std::string marker = "serving on port ";
    if (!line || line->find(marker) == std::string::npos) throw std::runtime_error("no lobby");
    url.host = "127.0.0.1";
    url.port = std::to_string(std::stoi(line->substr(line->find(marker) + marker.size())));
  }

 private:
  static std::vector<std::string> with_options(std::vector<std::string> options) {
    options.insert(options.begin(), {"--port=0", "--bind=127.0.0.1"});
    return options;
  }
};

}  // namespace test_support

#pragma once
// A real murgolax-lobby on loopback for the tests of play by code, on a port
// of the system's choosing, ended with the test.

#include <stdexcept>
#include <string>

#include "net/rtc/lobby_client.h"
#include "tests/support/run_program.h"

namespace test_support {

struct LobbyProcess {
  Process process{MURGOLAX_LOBBY_EXE, {"--port=0", "--bind=127.0.0.1"}};
  net::rtc::LobbyUrl url;
  LobbyProcess() {
    const auto line = process.line();
    const std::string marker = "serving on port ";
    if (!line || line->find(marker) == std::string::npos) throw std::runtime_error("no lobby");
    url.host = "127.0.0.1";
    url.port = std::to_string(std::stoi(line->substr(line->find(marker) + marker.size())));
  }
};

}  // namespace test_support

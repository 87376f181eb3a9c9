#pragma once
// A member's connection to a lobby (murgolax-lobby): its WebSocket at
// /lobby with the lobby's subprotocol, on a thread of its own. What the
// lobby says is parsed by the shared codec (net/lobby/lobby_wire.h) and
// queued for take(); each arrival calls `wake`, from that thread, so that
// the owner can wait on one descriptor for everything.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/lobby/lobby_wire.h"

namespace net::rtc {

// Where a lobby is: http://HOST[:PORT][/PATH] (ws:// alike). The lobby's
// page and its WebSocket share this origin.
struct LobbyUrl {
  std::string host;
  std::string port = "80";
  std::string path = "/";  // ends with '/'
  // The page's address, as links name it: http://HOST[:PORT]/PATH
  std::string page() const;
};
// The lobby `text` names, or the problem in a few words ("'x' is not a
// lobby's address: give http://HOST[:PORT]/").
std::variant<LobbyUrl, std::string> parse_lobby_url(std::string_view text);

class LobbyClient {
 public:
  // Connects within `within`, and throws NetError with one line when the
  // lobby cannot be reached or does not speak its protocol; without it,
  // connects on its own thread, and a failure is a lost connection.
  LobbyClient(const LobbyUrl& url, std::function<void()> wake,
              std::optional<std::chrono::milliseconds> within = std::chrono::seconds(5));
  ~LobbyClient();
  LobbyClient(const LobbyClient&) = delete;
  LobbyClient& operator=(const LobbyClient&) = delete;

  // Queues a message for the lobby (nothing once the connection is lost).
  void send(const lobby::MemberMessage& message);

  struct Arrival {
    std::optional<lobby::LobbyMessage> message;  // none: see `problem`
    std::string problem;  // what the lobby sent that did not parse, or why it was lost
    bool lost = false;    // the connection has ended; nothing more comes
  };
  // What came since the last call, in order.
  std::vector<Arrival> take();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net::rtc

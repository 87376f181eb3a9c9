// The TURN credentials the lobby hands out, against a real coturn started
// with the same secret: coturn's own client allocates a relay with them and
// sends through it, and is refused with a forged password or with
// credentials whose time has passed.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <ctime>
#include <thread>

#include "lobby/ice_servers.h"
#include "tests/lobby/lobby_fixture.h"

namespace {

namespace wire = net::lobby;
using test_support::Process;

constexpr const char* kSecret = "lobby-test-secret";

int free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(
      io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// Waits until something accepts TCP connections on the port.
bool listening(int port, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)},
                   error);
    if (!error) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// coturn's client: an allocation, and a message through the relay to a
// second allocation of its own (-y). Its exit status: 0 when it went through.
int relay_through(int port, const std::string& username, const std::string& password) {
  Process client("/usr/bin/turnutils_uclient",
                 {"-y", "-n", "1", "-m", "1", "-l", "100", "-u", username, "-w", password, "-p",
                  std::to_string(port), "127.0.0.1"});
  while (client.line(std::chrono::seconds(30))) {
  }
  return client.wait();
}

TEST(LobbyTurn, CoturnTakesTheLobbysCredentialsAndRefusesForgedAndExpiredOnes) {
  test_support::TempDir dir;
  const int port = free_port();
  Process turn("/usr/bin/turnserver",
               {"-n", "--use-auth-secret", std::string("--static-auth-secret=") + kSecret,
                "--realm=murgolax", "-L", "127.0.0.1", "--relay-ip=127.0.0.1",
                "--listening-port=" + std::to_string(port), "--no-tls", "--no-dtls", "--no-cli",
                "--allow-loopback-peers", "--log-file=" + (dir.path() / "turn.log").string(),
                "--pidfile=" + (dir.path() / "turn.pid").string(),
                "--userdb=" + (dir.path() / "turn.db").string()});
  ASSERT_TRUE(listening(port, std::chrono::seconds(10))) << "coturn did not start";

  test_support::Lobby lobby(
      {"--turn=turn:127.0.0.1:" + std::to_string(port), "--turn-lifetime=600"},
      {std::string("MURGOLAX_LOBBY_TURN_SECRET=") + kSecret});
  test_support::Member host(lobby.port);
  const auto room = test_support::open_room(host);
  ASSERT_EQ(room.ice.size(), 1u);
  const wire::IceServer& server = room.ice[0];
  EXPECT_EQ(server.urls, std::vector<std::string>{"turn:127.0.0.1:" + std::to_string(port)});
  // EXPIRY:ID, ten minutes from now.
  const auto colon = server.username.find(':');
  ASSERT_NE(colon, std::string::npos);
  const long long expiry = std::stoll(server.username.substr(0, colon));
  EXPECT_NEAR(expiry, std::time(nullptr) + 600, 5);
  EXPECT_EQ(server.username.substr(colon + 1), room.code + "-host");

  EXPECT_EQ(relay_through(port, server.username, server.credential), 0);
  EXPECT_NE(relay_through(port, server.username, "Zm9yZ2Vk"), 0);
  const std::string old = std::to_string(std::time(nullptr) - 10) + ":" + room.code + "-host";
  EXPECT_NE(relay_through(port, old, lobby::turn_credential(kSecret, old)), 0);
}

}  // namespace

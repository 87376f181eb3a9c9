#pragma once
// What the lobby's end-to-end tests share: murgolax-lobby (and the servers
// it works with) started as real processes on loopback, and members that
// speak to it over real WebSockets with the lobby's wire code.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/lobby/lobby_wire.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// A redis-server of the test's own on a unix socket in a temporary
// directory, saving nothing to disk; ended with the object.
class RedisServer {
 public:
  RedisServer();
  ~RedisServer();
  std::string url() const { return "unix:" + dir_.file("redis.sock"); }
  // What redis-cli prints for one command.
  std::string cli(const std::vector<std::string>& words);
  void pause();     // SIGSTOP: Redis stops answering, its sockets stay open
  void go_on();     // SIGCONT
  void kill_now();  // SIGKILL: its sockets close

 private:
  TempDir dir_{"redis"};
  std::optional<Process> process_;
};

// murgolax-lobby with these options (--port=0 added), once it serves.
struct Lobby {
  explicit Lobby(const std::vector<std::string>& options,
                 const std::vector<std::string>& environment = {});
  Process process;
  int port = 0;
};

// A member: one WebSocket to a lobby, read and written synchronously, every
// read bounded in time.
class Member {
 public:
  explicit Member(int port, std::string origin = "", std::string protocol = "murgolax-lobby.1");
  void send_text(const std::string& text);
  void send(const net::lobby::MemberMessage& message);
  // The next message's text, or "" when the connection ends or nothing
  // comes within `timeout`.
  std::string receive_text(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The next message, which must parse; a Closed or Error with the cause
  // when the connection ends.
  net::lobby::LobbyMessage receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The next message, which must be a T (the test fails otherwise).
  template <class T>
  T expect(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Nothing arrives within `quiet`.
  bool silent(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
  // The connection was closed by the lobby (read gives end of stream).
  bool ended(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  void drop();  // the TCP connection cut without a closing handshake

 private:
  // Runs the read that is pending (starting one if none is) for at most
  // `timeout`: true when it has finished. A read that times out stays
  // pending for the next call, so that no message is lost.
  bool wait_read(std::chrono::milliseconds timeout);
  void take_read();  // the finished read's message is used

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
  boost::beast::flat_buffer buffer_;
  bool reading_ = false;
  bool read_done_ = false;
  boost::beast::error_code read_error_;
};

// Room helpers: a host's welcome, a guest's or spectator's.
net::lobby::Welcome open_room(Member& host, const std::string& key = "");
net::lobby::Welcome join_room(Member& member, const std::string& code, bool spectator = false);

// A room's set-up as members pass it through the lobby: a signal, and the
// smallest offer, answer and candidate.
inline net::lobby::Signal signal(net::lobby::SignalKind kind, net::lobby::Peer peer,
                                 std::string text, std::string mid = "") {
  return {kind, peer, std::move(text), std::move(mid)};
}
inline const std::string kOffer = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\n";
inline const std::string kAnswer = "v=0\r\no=- 2 1 IN IP4 127.0.0.1\r\ns=-\r\n";
inline const std::string kCandidate = "candidate:1 1 udp 2130706431 127.0.0.1 5000 typ host";
// The host's offer reaches the guest, the guest's answer the host, and a
// candidate and the end of candidates pass each way (the test fails
// otherwise).
void pass_set_up(Member& host, Member& guest);

// The lobby executable, set by the build.
std::string lobby_program();

}  // namespace test_support

#include "tests/lobby/lobby_fixture_impl.h"

#include "tests/lobby/lobby_fixture.h"

#include <signal.h>
#include <sys/socket.h>

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdlib>
#include <stdexcept>

namespace test_support {

namespace beast = boost::beast;

RedisServer::RedisServer() {
  process_.emplace(
      "/usr/bin/redis-server",
      std::vector<std::string>{"--port", "0", "--unixsocket", dir_.file("redis.sock"), "--save", "",
                               "--appendonly", "no", "--dir", dir_.path().string()});
  while (auto line = process_->line()) {
    if (line->find("ready to accept connections") != std::string::npos) return;
  }
  throw std::runtime_error("redis-server did not start");
}

RedisServer::~RedisServer() {
  go_on();  // a stopped server would not end
}

std::string RedisServer::cli(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"redis-cli", "-s", dir_.file("redis.sock")};
  argv.insert(argv.end(), words.begin(), words.end());
  std::string out = run(argv).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Signals only a server that is still running (a pid of -1 would reach
// every process).
void RedisServer::pause() {
  if (process_->pid() > 0) ::kill(process_->pid(), SIGSTOP);
}

void RedisServer::go_on() {
  if (process_ && process_->pid() > 0) ::kill(process_->pid(), SIGCONT);
}

void RedisServer::kill_now() {
  process_->kill_now();
}

Lobby::Lobby(const std::vector<std::string>& options, const std::vector<std::string>& environment)
    : process(
          lobby_program(),
          [&] {
            std::vector<std::string> words{"--port=0", "--bind=127.0.0.1"};
            words.insert(words.end(), options.begin(), options.end());
            return words;
          }(),
          environment) {
  const auto line = process.line();
  const std::string marker = "serving on port ";
  if (!line || line->find(marker) == std::string::npos) {
    throw std::runtime_error("the lobby did not start: " + line.value_or("(nothing)"));
  }
  port = std::stoi(line->substr(line->find(marker) + marker.size()));
}

Member::Member(int port, std::string origin, std::string protocol) : socket_(io_) {
  boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                          static_cast<unsigned short>(port));
  socket_.next_layer().connect(endpoint);
  socket_.set_option(beast::websocket::stream_base::decorator(
      [origin, protocol](beast::websocket::request_type& request) {
        if (!protocol.empty()) request.set(beast::http::field::sec_websocket_protocol, protocol);
        if (!origin.empty()) request.set(beast::http::field::origin, origin);
      }));
  socket_.handshake("127.0.0.1:" + std::to_string(port), "/lobby");
}

void Member::send_text(const std::string& text) {
  socket_.text(true);
  bool done = false;
  beast::error_code error;
  socket_.async_write(boost::asio::buffer(text), [&](beast::error_code e, std::size_t) {
    error = e;
    done = true;
  });
  io_.restart();
  while (!done && io_.run_one_for(std::chrono::seconds(10))) {
  }
  if (!done || error) throw std::runtime_error("cannot write to the lobby");
}

void Member::send(const net::lobby::MemberMessage& message) {
  send_text(net::lobby::encode_member_message(message));
}

bool Member::wait_read(std::chrono::milliseconds timeout) {
  if (read_done_) return true;  // finished, not yet taken
  if (!reading_) {
    reading_ = true;
    socket_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
      read_error_ = error;
      read_done_ = true;
    });
  }
  io_.restart();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!read_done_ && io_.run_one_until(deadline)) {
  }
  if (!read_done_) return false;
  reading_ = false;
  return true;
}

void Member::take_read() {
  read_done_ = false;
  buffer_.consume(buffer_.size());
}

std::string Member::receive_text(std::chrono::milliseconds timeout) {
  if (!wait_read(timeout)) return "";
  std::string text = read_error_ ? "" : beast::buffers_to_string(buffer_.data());
  if (!read_error_) take_read();
  return text;
}

net::lobby::LobbyMessage Member::receive(std::chrono::milliseconds timeout) {
  const std::string text = receive_text(timeout);
  if (text.empty()) return net::lobby::Closed{"(nothing came)"};
  auto parsed = net::lobby::parse_lobby_message(text);
  if (auto* refusal = std::get_if<net::lobby::Refusal>(&parsed)) {
    return net::lobby::Error{"(unparsed: " + refusal->reason + ")"};
  }
  return std::get<net::lobby::LobbyMessage>(parsed);
}

bool Member::silent(std::chrono::milliseconds quiet) {
  return !wait_read(quiet);
}

bool Member::ended(std::chrono::milliseconds timeout) {
  if (!wait_read(timeout)) return false;
  const auto error = read_error_;
  return error == beast::websocket::error::closed || error == boost::asio::error::eof ||
         error == boost::asio::error::connection_reset;
}

void Member::drop() {
  boost::system::error_code ignored;
  socket_.next_layer().close(ignored);
}

net::lobby::Welcome open_room(Member& host, const std::string& key) {
  host.send(net::lobby::Host{key});
  return host.expect<net::lobby::Welcome>();
}

net::lobby::Welcome join_room(Member& member, const std::string& code, bool spectator) {
  if (spectator) {
    member.send(net::lobby::Spectate{code});
  } else {
    member.send(net::lobby::Join{code});
  }
  return member.expect<net::lobby::Welcome>();
}

void pass_set_up(Member& host, Member& guest) {
  using net::lobby::Peer;
  using net::lobby::SignalKind;
  host.send(signal(SignalKind::Offer, Peer::Guest, kOffer));
  EXPECT_EQ(guest.expect<net::lobby::Signal>(), signal(SignalKind::Offer, Peer::Host, kOffer));
  guest.send(signal(SignalKind::Answer, Peer::Host, kAnswer));
  EXPECT_EQ(host.expect<net::lobby::Signal>(), signal(SignalKind::Answer, Peer::Guest, kAnswer));
  for (const std::string& candidate : {kCandidate, std::string()}) {
    host.send(signal(SignalKind::Candidate, Peer::Guest, candidate, "0"));
    EXPECT_EQ(guest.expect<net::lobby::Signal>(),
              signal(SignalKind::Candidate, Peer::Host, candidate, "0"));
    guest.send(signal(SignalKind::Candidate, Peer::Host, candidate, "0"));
    EXPECT_EQ(host.expect<net::lobby::Signal>(),
              signal(SignalKind::Candidate, Peer::Guest, candidate, "0"));
  }
}

std::string lobby_program() {
  return MURGOLAX_LOBBY_EXE;
}

}  // namespace test_support

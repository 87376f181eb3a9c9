#pragma once
// One member's WebSocket: reads the member's messages one at a time, each
// checked by the lobby's wire code, takes a seat through the store, passes
// set-up messages to the other seats of its room and writes what the store
// delivers. A refused message gets an error line and the connection goes
// on; a member that falls behind by more than a bounded queue, or sends a
// frame that is no text, is disconnected.

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby/lobby_context.h"
#include "lobby/room_store.h"

namespace lobby {

// Set-up messages one connection may pass per minute: far more than ICE
// needs for a host and nine peers, far too few to carry a game.
inline constexpr int kMaxSignalsPerMinute = 300;
// Messages waiting to be written before the member counts as gone.
inline constexpr std::size_t kMaxQueued = 256;

class MemberSession final : public std::enable_shared_from_this<MemberSession>, public Mailbox {
 public:
  // `base` is the address the links start with, ending in '/'.
  // The WebSocket runs on the plain socket: its own timeouts watch it.
  MemberSession(boost::asio::ip::tcp::socket stream, LobbyContext& context, ConnectionSlot slot,
                std::string base);
  void start(boost::beast::http::request<boost::beast::http::empty_body> request);

  void deliver(std::string message) override;
  void end(std::string message) override;

 private:
  void read();
  void on_read(boost::beast::error_code error, std::size_t bytes);
  void handle(std::string_view text);
  void on_seat(SeatResult result);
  void write(std::string message);
  void flush();
  void refuse(const std::string& error);
  void lost();
  bool take_signal();

  // On the io_context's own executor type rather than any_io_executor, whose
  // copies in every pending operation weigh on each idle member.
  using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp,
                                                  boost::asio::io_context::executor_type>;
  static Socket own_socket(boost::asio::ip::tcp::socket socket);
  // Without permessage-deflate (set-up messages are small), which leaves its
  // state out of every stream.
  boost::beast::websocket::stream<Socket, false> socket_;
  LobbyContext& context_;
  ConnectionSlot slot_;
  std::string base_;
  boost::beast::flat_buffer buffer_;
  // What a read between messages asks for (the rest of a message comes in
  // chunks, from the WebSocket's own buffer).
  std::array<char, 64> idle_;
  bool oversized_ = false;
  std::vector<std::string> queue_;  // front: being written
  std::optional<Seat> seat_;
  bool asking_ = false;  // a seat is being asked for
  bool ending_ = false;  // the last message is queued; then close
  bool closed_ = false;  // the socket failed or closed
  std::chrono::steady_clock::time_point window_;
  int signals_ = 0;
};

}  // namespace lobby

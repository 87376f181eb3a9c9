#pragma once
// The lobby's listening socket: each connection accepted, counted against
// the limits, and read as HTTP.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "lobby/lobby_context.h"

namespace lobby {

class LobbyServer {
 public:
  // Listens on `endpoint`; throws boost::system::system_error when it cannot.
  LobbyServer(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint,
              LobbyContext& context);
  boost::asio::ip::tcp::endpoint endpoint() const { return acceptor_.local_endpoint(); }
  void stop();

 private:
  void accept();

  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  LobbyContext& context_;
};

}  // namespace lobby

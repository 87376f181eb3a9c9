#include "lobby/lobby_server.h"

#include "lobby/http_session.h"

#include <boost/asio/ip/v6_only.hpp>

namespace lobby {

LobbyServer::LobbyServer(boost::asio::io_context& io,
                         const boost::asio::ip::tcp::endpoint& endpoint, LobbyContext& context)
    : acceptor_(io), retry_(io), context_(context) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
  if (endpoint.address().is_v6()) acceptor_.set_option(boost::asio::ip::v6_only(false));
  acceptor_.bind(endpoint);
  acceptor_.listen(boost::asio::socket_base::max_listen_connections);
  accept();
}

void LobbyServer::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
}

void LobbyServer::accept() {
  acceptor_.async_accept([this](boost::system::error_code error,
                                boost::asio::ip::tcp::socket socket) {
    if (error == boost::asio::error::operation_aborted) return;
    if (error) {
      // Out of descriptors (EMFILE) and the like: try again a little later
      // rather than spin.
      retry_.expires_after(std::chrono::milliseconds(100));
      retry_.async_wait([this](boost::system::error_code wait) {
        if (!wait) accept();
      });
      return;
    }
    {
      boost::system::error_code ignored;
      const auto remote = socket.remote_endpoint(ignored);
      if (!ignored) {
        auto address = remote.address();
        if (address.is_v6() && address.to_v6().is_v4_mapped()) {
          address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
        }
        if (auto slot = ConnectionSlot::take(context_, address.to_string())) {
          socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
          serve_http(std::move(socket), context_, std::move(*slot));
        }
      }
    }
    accept();
  });
}

}  // namespace lobby

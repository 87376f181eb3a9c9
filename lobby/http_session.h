#pragma once
// One HTTP connection: requests for the page's files (GET and HEAD), the
// lobby's protocol table at /lobby.json, and the upgrade to the lobby's
// WebSocket at /lobby, which hands the connection to a MemberSession.
// Requests have no body and headers of at most 8 KiB; anything else gets
// a one-line error and the connection ends.

#include <boost/asio/ip/tcp.hpp>

#include "lobby/lobby_context.h"

namespace lobby {

void serve_http(boost::asio::ip::tcp::socket socket, LobbyContext& context, ConnectionSlot slot);

// What a WebSocket upgrade request lacks, "" when nothing: the path, the
// subprotocol, an origin other than the lobby's own. `origin` and `host` are
// the request's headers ("" when missing), `url` the lobby's --url.
std::string upgrade_problem(std::string_view target, std::string_view protocols,
                            std::string_view origin, std::string_view host,
                            const std::optional<std::string>& url);

}  // namespace lobby

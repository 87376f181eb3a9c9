#include "lobby/http_session.h"

#include <sys/stat.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <memory>

#include "lobby/member_session.h"
#include "lobby/page_files.h"
#include "net/lobby/lobby_wire.h"

namespace lobby {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr std::size_t kHeaderLimit = 8192;
constexpr auto kRequestTime = std::chrono::seconds(30);

bool plain_host(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
  });
}

// "http://host:port" of an origin, without its scheme.
std::string_view authority(std::string_view origin) {
  const auto scheme = origin.find("://");
  if (scheme == std::string_view::npos) return {};
  return origin.substr(scheme + 3);
}

class HttpSession final : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, LobbyContext& context, ConnectionSlot slot)
      : stream_(std::move(socket)), context_(context), slot_(std::move(slot)) {}

  void read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(0);
    stream_.expires_after(kRequestTime);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->on_request(error);
                     });
  }

 private:
  void on_request(beast::error_code error) {
    if (error == http::error::end_of_stream) return close();
    if (error == http::error::body_limit)
      return reply(http::status::payload_too_large, "requests have no body", false);
    if (error == http::error::header_limit)
      return reply(http::status::request_header_fields_too_large, "headers over 8 KiB", false);
    if (error) return close();
    auto& request = parser_->get();
    if (beast::websocket::is_upgrade(request)) return upgrade();
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      return reply(http::status::method_not_allowed, "only GET and HEAD", false);
    }
    const std::string_view target = request.target();
    if (target.substr(0, target.find('?')) == "/lobby.json") {
      return reply(http::status::ok, net::lobby::protocol_json(), request.keep_alive(),
                   "application/json");
    }
    if (target.substr(0, target.find('?')) == net::lobby::kPath) {
      return reply(http::status::upgrade_required, "the lobby speaks WebSocket here", false);
    }
    serve_file(target);
  }

  void serve_file(std::string_view target) {
    auto& request = parser_->get();
    std::optional<std::string> path;
    if (context_.page) path = page_file(*context_.page, target);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return reply(http::status::not_found, "no such file", request.keep_alive());
    }
    http::file_body::value_type body;
    beast::error_code error;
    body.open(path->c_str(), beast::file_mode::scan, error);
    if (error) return reply(http::status::not_found, "no such file", request.keep_alive());
    auto response =
        std::make_shared<http::response<http::file_body>>(http::status::ok, request.version());
    response->set(http::field::server, "murgolax-lobby");
    response->set(http::field::content_type, media_type(*path));
    response->set(http::field::cache_control, "no-cache");
    response->set("X-Content-Type-Options", "nosniff");
    response->keep_alive(request.keep_alive());
    const auto size = body.size();
    if (request.method() == http::verb::head) {
      response->content_length(size);
      auto head =
          std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
      for (const auto& field : *response) head->set(field.name_string(), field.value());
      head->keep_alive(request.keep_alive());
      head->content_length(size);
      return send(head);
    }
    response->body() = std::move(body);
    response->prepare_payload();
    send(response);
  }

  void upgrade() {
    auto& request = parser_->get();
    const std::string_view host = request[http::field::host];
    const std::string_view origin = request[http::field::origin];
    const std::string problem = upgrade_problem(
        request.target(), request[http::field::sec_websocket_protocol], origin, host, context_.url);
    if (!problem.empty()) {
      const auto status = problem.starts_with("the lobby takes") ? http::status::forbidden
                                                                 : http::status::bad_request;
      return reply(status, problem, false);
    }
    std::string base = context_.url.value_or(origin.empty() ? "http://" + std::string(host) + "/"
                                                            : std::string(origin) + "/");
    stream_.expires_never();
    std::make_shared<MemberSession>(stream_.release_socket(), context_, std::move(slot_),
                                    std::move(base))
        ->start(parser_->release());
  }

  void reply(http::status status, std::string text, bool keep_alive,
             const char* type = "text/plain; charset=utf-8") {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::server, "murgolax-lobby");
    response->set(http::field::content_type, type);
    response->keep_alive(keep_alive);
    response->body() = std::move(text) + (status == http::status::ok ? "" : "\n");
    response->prepare_payload();
    send(response);
  }

  template <class Response>
  void send(std::shared_ptr<Response> response) {
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                        if (error || !response->keep_alive()) return self->close();
                        self->read();
                      });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  LobbyContext& context_;
  ConnectionSlot slot_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
};

}  // namespace

std::string upgrade_problem(std::string_view target, std::string_view protocols,
                            std::string_view origin, std::string_view host,
                            const std::optional<std::string>& url) {
  if (target.substr(0, target.find('?')) != net::lobby::kPath) {
    return "the lobby's WebSocket is at " + std::string(net::lobby::kPath);
  }
  bool offered = false;
  while (!protocols.empty()) {
    const auto comma = protocols.find(',');
    std::string_view word = protocols.substr(0, comma);
    while (word.starts_with(' ')) word.remove_prefix(1);
    while (word.ends_with(' ')) word.remove_suffix(1);
    offered = offered || word == net::lobby::kProtocol;
    protocols = comma == std::string_view::npos ? std::string_view() : protocols.substr(comma + 1);
  }
  if (!offered)
    return "no WebSocket subprotocol " + std::string(net::lobby::kProtocol) + " offered";
  if (!plain_host(host)) return "the request has no plain Host";
  if (!origin.empty()) {
    const bool web = origin.starts_with("http://") || origin.starts_with("https://");
    const bool own =
        (web && authority(origin) == host) || (url && std::string(origin) + "/" == *url);
    if (!own) return "the lobby takes members only from its own page";
  }
  return {};
}

void serve_http(boost::asio::ip::tcp::socket socket, LobbyContext& context, ConnectionSlot slot) {
  std::make_shared<HttpSession>(std::move(socket), context, std::move(slot))->read();
}

}  // namespace lobby

#include "net/rtc/lobby_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "net/net_errors.h"

namespace net::rtc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

std::string LobbyUrl::page() const {
  return "http://" + host + (port == "80" ? "" : ":" + port) + path;
}

std::variant<LobbyUrl, std::string> parse_lobby_url(std::string_view text) {
  const std::string problem =
      "'" + std::string(text) + "' is not a lobby's address: give http://HOST[:PORT]/";
  std::string_view rest = text;
  if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else if (rest.starts_with("ws://")) {
    rest.remove_prefix(5);
  } else {
    return problem;
  }
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  LobbyUrl url;
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    std::string_view path = rest.substr(slash);
    if (path.find('?') != std::string_view::npos) return problem;
    url.path = std::string(path);
    if (!url.path.ends_with('/')) url.path.erase(url.path.rfind('/') + 1);
  }
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return problem;
    url.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty() && !authority.starts_with(':')) return problem;
    if (!authority.empty()) url.port = std::string(authority.substr(1));
  } else {
    const auto colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) url.port = std::string(authority.substr(colon + 1));
  }
  if (url.host.empty() || url.port.empty() || url.port.size() > 5) return problem;
  for (char c : url.port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return problem;
  }
  const int port = std::stoi(url.port);
  if (port < 1 || port > 65535) return problem;
  for (char c : url.host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':') {
      return problem;
    }
  }
  return url;
}

// Everything but the queue of arrivals runs on the io thread, which the
// handlers never outlive: the destructor stops and joins it first.
struct LobbyClient::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  websocket::stream<beast::tcp_stream> ws{io};
  std::function<void()> wake;
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;
  bool writing = false;
  bool lost = false;
  std::thread thread;

  std::mutex mutex;
  std::vector<Arrival> arrivals;  // under mutex

  void arrive(Arrival arrival) {
    {
      std::lock_guard lock(mutex);
      arrivals.push_back(std::move(arrival));
    }
    wake();
  }

  void lose(const std::string& why) {
    if (lost) return;
    lost = true;
    arrive({std::nullopt, why, true});
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  }

  void read() {
    ws.async_read(buffer, [this](beast::error_code error, std::size_t) {
      if (error) return lose("the lobby's connection ended: " + error.message());
      const std::string text = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      auto parsed = lobby::parse_lobby_message(text);
      if (auto* message = std::get_if<lobby::LobbyMessage>(&parsed)) {
        arrive({std::move(*message), "", false});
      } else {
        arrive({std::nullopt, std::get<lobby::Refusal>(parsed).reason, false});
      }
      read();
    });
  }

  void write_next() {
    if (writing || outbox.empty() || lost) return;
    writing = true;
    ws.async_write(asio::buffer(outbox.front()), [this](beast::error_code error, std::size_t) {
      writing = false;
      if (error) return lose("the lobby's connection ended: " + error.message());
      outbox.pop_front();
      write_next();
    });
  }
};

LobbyClient::LobbyClient(const LobbyUrl& url, std::function<void()> wake,
                         std::chrono::milliseconds within)
    : impl_(std::make_unique<Impl>()) {
  impl_->wake = std::move(wake);
  auto& ws = impl_->ws;
  const std::string where = url.page();
  try {
    tcp::resolver resolver(impl_->io);
    auto& tcp_stream = beast::get_lowest_layer(ws);
    tcp_stream.expires_after(within);
    tcp_stream.connect(resolver.resolve(url.host, url.port));
    ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::sec_websocket_protocol, std::string(lobby::kProtocol));
      request.set(beast::http::field::user_agent, "murgolax");
    }));
    websocket::response_type response;
    ws.handshake(response, url.host + (url.port == "80" ? "" : ":" + url.port),
                 url.path + std::string(lobby::kPath).substr(1));
    if (response[beast::http::field::sec_websocket_protocol] != lobby::kProtocol) {
      throw NetError("the lobby at " + where + " does not speak " + std::string(lobby::kProtocol));
    }
    tcp_stream.expires_never();
  } catch (const beast::system_error& error) {
    throw NetError("cannot reach the lobby at " + where + ": " + error.code().message());
  }
  ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  ws.read_message_max(lobby::kMaxMessage);
  ws.text(true);
  impl_->read();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

LobbyClient::~LobbyClient() {
  impl_->io.stop();
  impl_->thread.join();
}

void LobbyClient::send(const lobby::MemberMessage& message) {
  asio::post(impl_->io, [impl = impl_.get(), text = lobby::encode_member_message(message)] {
    impl->outbox.push_back(text);
    impl->write_next();
  });
}

std::vector<LobbyClient::Arrival> LobbyClient::take() {
  std::lock_guard lock(impl_->mutex);
  return std::exchange(impl_->arrivals, {});
}

}  // namespace net::rtc

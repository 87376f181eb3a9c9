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

namespace {

std::string host_field(const LobbyUrl& url) {
  return url.host + (url.port == "80" ? "" : ":" + url.port);
}

void decorate(websocket::stream<beast::tcp_stream>& ws) {
  ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
    request.set(beast::http::field::sec_websocket_protocol, std::string(lobby::kProtocol));
    request.set(beast::http::field::user_agent, "murgolax");
  }));
}

}  // namespace

LobbyClient::LobbyClient(const LobbyUrl& url, std::function<void()> wake,
                         std::optional<std::chrono::milliseconds> within)
    : impl_(std::make_unique<Impl>()) {
  impl_->wake = std::move(wake);
  auto& ws = impl_->ws;
  auto& tcp_stream = beast::get_lowest_layer(ws);
  const std::string where = url.page();
  const std::string target = url.path + std::string(lobby::kPath).substr(1);
  decorate(ws);
  ws.read_message_max(lobby::kMaxMessage);
  // Until the handshake is done, what is sent waits.
  impl_->writing = true;
  const auto ready = [impl = impl_.get()] {
    auto& ws = impl->ws;
    beast::get_lowest_layer(ws).expires_never();
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws.text(true);
    impl->writing = false;
    impl->read();
    impl->write_next();
  };
  if (within) {
    try {
      tcp::resolver resolver(impl_->io);
      tcp_stream.expires_after(*within);
      tcp_stream.connect(resolver.resolve(url.host, url.port));
      websocket::response_type response;
      ws.handshake(response, host_field(url), target);
      if (response[beast::http::field::sec_websocket_protocol] != lobby::kProtocol) {
        throw NetError("the lobby at " + where + " does not speak " +
                       std::string(lobby::kProtocol));
      }
    } catch (const beast::system_error& error) {
      throw NetError("cannot reach the lobby at " + where + ": " + error.code().message());
    }
    asio::post(impl_->io, ready);
  } else {
    // Connects on the io thread: a lobby that cannot be reached is a loss
    // like any other, and the caller never waits for it.
    auto resolver = std::make_shared<tcp::resolver>(impl_->io);
    tcp_stream.expires_after(std::chrono::seconds(10));
    resolver->async_resolve(
        url.host, url.port,
        [impl = impl_.get(), resolver, url, where, target, ready](
            beast::error_code error, tcp::resolver::results_type results) {
          if (error)
            return impl->lose("cannot reach the lobby at " + where + ": " + error.message());
          beast::get_lowest_layer(impl->ws).async_connect(results, [impl, url, where, target,
                                                                    ready](beast::error_code error,
                                                                           const tcp::endpoint&) {
            if (error) {
              return impl->lose("cannot reach the lobby at " + where + ": " + error.message());
            }
            auto response = std::make_shared<websocket::response_type>();
            impl->ws.async_handshake(
                *response, host_field(url), target,
                [impl, where, ready, response](beast::error_code error) {
                  if (error) {
                    return impl->lose("cannot reach the lobby at " + where + ": " +
                                      error.message());
                  }
                  if ((*response)[beast::http::field::sec_websocket_protocol] != lobby::kProtocol) {
                    return impl->lose("the lobby at " + where + " does not speak " +
                                      std::string(lobby::kProtocol));
                  }
                  ready();
                });
          });
        });
  }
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

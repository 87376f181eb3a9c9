// murgolax-net-stranger: what a stranger does to a host, for the tests and
// the figures.
//
//   silent --to IP:PORT [--from IP] [--count N] [--for-ms MS]
// keeps N connections (default 16) to the host open from IP (default any),
// each knocking for its cookie as a guest does and then saying nothing;
// one that has not come within a second, or that the host no longer
// answers for a second and a half, is made again.
// At the end prints "opened=N", the connections that came.
//
//   flood --to PORT [--rate N] [--for-ms MS]
// sends N forged connection requests a second (default 1000) without a
// cookie to the host at 127.0.0.1:PORT, each from another address of
// 127.1.0.0/16 (on loopback any of them can be bound), as one real
// request's bytes. At the end prints "forged=N".
//
//   hellos --to IP:PORT [--count N]
// says hello N times (default 1,000,000) over sealed connections as fast as
// it can, connecting again whenever the host drops one: the hello of the
// test peer (this game's data, version "test"), which the host takes, so
// that it waits for a join. At the end prints "hellos=N connections=C".
//
// Exit status 0, or 2 for a bad command line.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/fingerprint.h"
#include "net/enet_link.h"
#include "net/net_message.h"
#include "net/secure_link.h"
#include "tests/net/forged_request.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
  std::string mode;
  std::string to_ip = "127.0.0.1";
  std::uint16_t to_port = 0;
  std::string from;
  long count = -1;
  long for_ms = 10000;
  long rate = 1000;
};

bool number(const std::string& text, long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.mode = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    long n = 0;
    if (arg == "--to") {
      const std::size_t colon = value.rfind(':');
      if (colon != std::string::npos) o.to_ip = value.substr(0, colon);
      const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
      if (!number(port, n) || n == 0 || n > 65535) return false;
      o.to_port = static_cast<std::uint16_t>(n);
    } else if (arg == "--from") {
      o.from = value;
    } else if (arg == "--count" && number(value, n)) {
      o.count = n;
    } else if (arg == "--for-ms" && number(value, n)) {
      o.for_ms = n;
    } else if (arg == "--rate" && number(value, n) && n > 0) {
      o.rate = n;
    } else {
      return false;
    }
  }
  return argc % 2 == 0 && o.to_port != 0;
}

// One silent connection: a host of its own, knocking, then connecting with
// the cookie it got, then quiet.
class Silent {
 public:
  Silent(const Options& o) : to_ip_(o.to_ip), to_port_(o.to_port) {
    ENetAddress self{};
    self.host = ENET_HOST_ANY;
    if (!o.from.empty()) enet_address_set_host_ip(&self, o.from.c_str());
    host_ = enet_host_create(&self, 1, 2, 0, 0);
    if (host_ == nullptr) return;
    host_->intercept = &Silent::intercept;
    hosts()[host_] = this;
  }
  ~Silent() {
    if (host_ == nullptr) return;
    hosts().erase(host_);
    enet_host_destroy(host_);
  }
  Silent(const Silent&) = delete;
  Silent& operator=(const Silent&) = delete;

  // A turn: starts again when due, serves the connection. True when a
  // connection came in this turn.
  bool turn() {
    if (host_ == nullptr) return false;
    const auto now = Clock::now();
    const bool stale = !connected_ && now - since_ >= 1s;
    if (stale || (peer_ == nullptr && connected_)) restart(now);
    if (cookie_ && peer_ == nullptr && !connected_) {
      ENetAddress to = target();
      peer_ = enet_host_connect(host_, &to, 2, *cookie_);
      // ENet's pings find a connection the host dropped without a word.
      if (peer_ != nullptr) enet_peer_timeout(peer_, 0, 500, 1500);
    }
    bool came = false;
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) came = connected_ = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) peer_ = nullptr;  // made again next turn
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    return came;
  }

 private:
  static std::map<ENetHost*, Silent*>& hosts() {
    static std::map<ENetHost*, Silent*> map;
    return map;
  }
  static int intercept(ENetHost* host, ENetEvent*) {
    const auto cookie = net::decode_cookie({host->receivedData, host->receivedDataLength});
    if (!cookie) return 0;
    hosts()[host]->cookie_ = *cookie;
    return 1;
  }
  ENetAddress target() const {
    ENetAddress to{};
    enet_address_set_host_ip(&to, to_ip_.c_str());
    to.port = to_port_;
    return to;
  }
  void restart(Clock::time_point now) {
    if (peer_ != nullptr) enet_peer_reset(peer_);
    peer_ = nullptr;
    connected_ = false;
    cookie_.reset();
    since_ = now;
    const std::vector<std::uint8_t> knock = net::encode_knock();
    ENetAddress to = target();
    ENetBuffer buffer{const_cast<std::uint8_t*>(knock.data()), knock.size()};
    enet_socket_send(host_->socket, &to, &buffer, 1);
  }

  std::string to_ip_;
  std::uint16_t to_port_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  std::optional<std::uint32_t> cookie_;
  bool connected_ = false;
  Clock::time_point since_{};
};

int silent(const Options& o) {
  std::vector<std::unique_ptr<Silent>> connections;
  for (long i = 0; i < (o.count < 0 ? 16 : o.count); ++i) {
    connections.push_back(std::make_unique<Silent>(o));
  }
  long opened = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(o.for_ms);
  while (Clock::now() < end) {
    for (auto& c : connections) opened += c->turn() ? 1 : 0;
    std::this_thread::sleep_for(2ms);
  }
  std::printf("opened=%ld\n", opened);
  return 0;
}

int flood(const Options& o) {
  const std::vector<std::uint8_t> request = test_support::enet_connection_request();
  const auto every = std::chrono::microseconds(1'000'000 / o.rate);
  const auto end = Clock::now() + std::chrono::milliseconds(o.for_ms);
  auto next = Clock::now();
  long sent = 0;
  for (std::uint32_t i = 0; Clock::now() < end; ++i) {
    test_support::send_forged(request, o.to_port, i);
    ++sent;
    next += every;
    std::this_thread::sleep_until(next);
  }
  std::printf("forged=%ld\n", sent);
  return 0;
}

int hellos(const Options& o) {
  const long want = o.count < 0 ? 1'000'000 : o.count;
  const std::vector<std::uint8_t> hello =
      net::encode(net::Hello{net::kProtocolVersion, app::game_fingerprint(), "test"});
  long said = 0, connections = 0;
  while (said < want) {
    auto transport = net::EnetLink::connect(o.to_ip, o.to_port);
    auto link = net::SecureLink::guest(*transport, std::nullopt);
    link->open();
    std::optional<net::Link::PeerId> peer;
    bool left = false;
    const auto give_up = Clock::now() + 10s;
    while (!left && said < want && Clock::now() < give_up) {
      for (const net::Link::Event& e : link->receive(peer ? 0ms : 5ms)) {
        if (e.kind == net::Link::Event::Kind::Sealed) {
          peer = e.peer;
          ++connections;
        }
        left = left || e.kind == net::Link::Event::Kind::Left;
      }
      if (!peer) continue;
      for (int i = 0; i < 64 && said < want; ++i, ++said) {
        link->send(*peer, net::Channel::Reliable, hello);
      }
      link->flush();
      // What the host has not acknowledged stays bounded, as a sender
      // that cares for its own memory keeps it.
      while (!left && link->backlog(*peer) > 64 * 1024) {
        for (const net::Link::Event& e : link->receive(1ms)) {
          left = left || e.kind == net::Link::Event::Kind::Left;
        }
        if (link->quiet_for(*peer) > 2s) left = true;  // dropped without a word
      }
    }
  }
  std::printf("hellos=%ld connections=%ld\n", said, connections);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o) || enet_initialize() != 0) {
    std::fprintf(stderr,
                 "usage: murgolax-net-stranger (silent | flood | hellos) --to [IP:]PORT "
                 "[--from IP] [--count N] [--for-ms MS] [--rate N]\n");
    return 2;
  }
  if (o.mode == "silent") return silent(o);
  if (o.mode == "flood") return flood(o);
  if (o.mode == "hellos") return hellos(o);
  return 2;
}

// What strangers can do to a host: connection requests from addresses that
// never answer (forged ones) draw little back, hold no slot for long, and
// do not keep a real guest out; a guest of an older version hears why it is
// refused.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "backends/headless/headless.h"
#include "net/enet_link.h"
#include "net/net_play.h"
#include "tests/net/forged_request.h"
#include "tests/net_unit/sealed_links.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const net::Hello kHello{net::kProtocolVersion, 42, "test"};

// ENet wants the port in host byte order, so there is no htons() here. Port 0 leaves the choice to
// the system.
ENetAddress loopback(std::uint16_t port, const char* ip = "127.0.0.1") {
  ENetAddress a{};
  enet_address_set_host_ip(&a, ip);
  a.port = port;
  return a;
}

// An ENet host on another loopback address that asks for a connection and
// is then never served: it answers nothing, as a forged sender's victim.
struct Stranger {
  ENetHost* host;
  // Bound to the given address, so that the host under test sees its requests as coming from
  // there.
  explicit Stranger(const char* ip) {
    ENetAddress self = loopback(0, ip);
    host = enet_host_create(&self, 1, 2, 0, 0);
  }
  ~Stranger() { enet_host_destroy(host); }
  // Connecting only queues the request, and the flush puts it on the wire. The result is the
  // number of bytes sent so far, which the caller compares with what comes back.
  std::size_t ask(std::uint16_t port, enet_uint32 data = 0) {
    ENetAddress to = loopback(port);
    enet_host_connect(host, &to, 2, data);
    enet_host_flush(host);
    return host->totalSentData;
  }
  // The bytes that have come to it, without answering them.
  std::size_t take(Clock::time_point& last) {
    // Reads the socket directly, past ENet, so nothing is acknowledged. MSG_DONTWAIT ends the loop
    // once the socket is empty, and the caller's time moves only when something has come.
    std::uint8_t buffer[4096];
    std::size_t bytes = 0;
    for (;;) {
      const ssize_t n = recv(host->socket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) return bytes;
      bytes += static_cast<std::size_t>(n);
      last = Clock::now();
    }
  }
};

TEST(Strangers, AForgedRequestDrawsAtMostThreeTimesItsBytesWithinThreeSeconds) {
  std::unique_ptr<net::EnetLink> link = net::EnetLink::listen("127.0.0.1", 0);
  backends::headless::HeadlessPlatform local;
  net::NetHost host(local, *link, kHello);
  // Without a cookie (as a guest of an older version would ask): ENet's
  // slow answers; with a made-up one: nothing at all.
  for (const enet_uint32 data : {0u, 0x12345678u}) {
    Stranger victim(data == 0 ? "127.0.0.2" : "127.0.0.3");
    const auto start = Clock::now();
    const std::size_t sent = victim.ask(link->port(), data);
    std::size_t drawn = 0;
    Clock::time_point last = start;
    while (Clock::now() - start < 3500ms) {
      host.accept(5ms);
      drawn += victim.take(last);
    }
    if (data == 0) {
      EXPECT_GT(drawn, 0u) << "no answer at all: the test shows nothing";
    } else {
      EXPECT_EQ(drawn, 0u) << "a made-up cookie was answered";
    }
    std::cout << (data == 0 ? "without a cookie" : "with a made-up cookie") << ": sent " << sent
              << " bytes, drew " << drawn << " (" << static_cast<double>(drawn) / sent << "x)\n";
    EXPECT_LE(drawn, 3 * sent) << "sent " << sent << " bytes, drew " << drawn;
    EXPECT_LE(last - start, 3s)
        << "answers went on for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(last - start).count() << " ms";
  }
}

TEST(Strangers, AKnockIsAnsweredWithFewerBytes) {
  std::unique_ptr<net::EnetLink> link = net::EnetLink::listen("127.0.0.1", 0);
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(link->port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::vector<std::uint8_t> knock = net::encode_knock();
  sendto(s, knock.data(), knock.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::size_t drawn = 0;
  std::optional<std::uint32_t> cookie;
  for (int i = 0; i < 100; ++i) {
    link->receive(5ms);
    std::uint8_t buffer[512];
    const ssize_t n = recv(s, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      drawn += static_cast<std::size_t>(n);
      cookie = net::decode_cookie(std::span(buffer, static_cast<std::size_t>(n)));
    }
  }
  close(s);
  EXPECT_TRUE(cookie.has_value());
  EXPECT_LT(drawn, knock.size());
}

// Connection requests of protocol 1 (no cookie), each from another address.
class Flood {
 public:
  Flood(std::uint16_t port, int per_second)
      : thread_([this, port, per_second] { run(port, per_second); }) {}
  // The flag has to be set before the join, since the thread's loop ends on nothing else.
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  int sent() const { return sent_; }

 private:
  void run(std::uint16_t port, int per_second) {
    const std::vector<std::uint8_t> request = test_support::enet_connection_request();
    const auto every = std::chrono::microseconds(1'000'000 / per_second);
    auto next = Clock::now();
    for (std::uint32_t i = 0; !stop_; ++i) {
      test_support::send_forged(request, port, i);
      ++sent_;
      next += every;
      std::this_thread::sleep_until(next);
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

TEST(Strangers, ARealGuestJoinsWhileForgedRequestsComeAThousandASecond) {
  test_support::HostLink host_link;
  backends::headless::HeadlessPlatform host_local, guest_local;
  net::NetHost host(host_local, *host_link.link, kHello);
  Flood flood(host_link.port(), 1000);
  // Let the forged requests take what they can first.
  for (const auto until = Clock::now() + 1500ms; Clock::now() < until;) host.accept(5ms);
  test_support::GuestLink guest_link(host_link.port());
  net::NetGuest guest(guest_local, *guest_link.link, kHello);
  bool welcomed = false, joined = false;
  const auto start = Clock::now();
  while (!(welcomed && joined) && Clock::now() - start < 5s) {
    welcomed = welcomed || host.accept(2ms);
    joined = joined || guest.join(2ms);
  }
  EXPECT_TRUE(welcomed && joined) << "the guest did not get in";
  EXPECT_GT(flood.sent(), 1000) << "the flood did not run";
  std::cout << "joined after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
            << " ms among " << flood.sent() << " forged requests\n";
}

// What a raw ENet host says to its peer, in the clear.
std::string first_refusal(ENetHost* raw, net::NetHost& host) {
  ENetEvent e;
  for (int i = 0; i < 400; ++i) {
    host.accept(2ms);
    if (enet_host_service(raw, &e, 2) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
    const auto m = net::decode({e.packet->data, e.packet->dataLength});
    enet_packet_destroy(e.packet);
    if (m && std::holds_alternative<net::Refuse>(*m)) return std::get<net::Refuse>(*m).reason;
  }
  return "(nothing)";
}

TEST(Strangers, AGuestThatDoesNotSealIsToldWhy) {
  // Guests of protocols 1 and 2 knew no keys; one of this protocol that
  // does not seal is no game of this version. Each says hello in the clear.
  const struct {
    net::Hello hello;
    const char* reason;
  } cases[] = {
      {{1, 42, "test"},
       "the host speaks protocol 4, this game 1: both players need the same version"},
      {{2, 42, "test"},
       "the host speaks protocol 4, this game 2: both players need the same version"},
      {kHello, "this host takes encrypted connections only"},
  };
  for (const auto& c : cases) {
    test_support::HostLink link;
    backends::headless::HeadlessPlatform local;
    net::NetHost host(local, *link.link, kHello);
    ENetHost* old = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress to = loopback(link.port());
    ENetPeer* peer = enet_host_connect(old, &to, 2, 0);
    ENetEvent e;
    bool connected = false;
    for (int i = 0; i < 400 && !connected; ++i) {
      host.accept(2ms);
      connected = enet_host_service(old, &e, 2) > 0 && e.type == ENET_EVENT_TYPE_CONNECT;
    }
    ASSERT_TRUE(connected);
    const std::vector<std::uint8_t> hello = net::encode(c.hello);
    enet_peer_send(peer, 0,
                   enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
    EXPECT_EQ(first_refusal(old, host), c.reason) << "protocol " << c.hello.protocol;
    enet_host_destroy(old);
  }
}

TEST(Strangers, AHostOfAnOlderVersionTellsWhy) {
  // A host of protocol 2: no knock, no keys; it reads the hello in the clear
  // and refuses it in the clear.
  ENetAddress self = loopback(0);
  ENetHost* old = enet_host_create(&self, 2, 2, 0, 0);
  ASSERT_NE(old, nullptr);
  test_support::GuestLink link(old->address.port);
  backends::headless::HeadlessPlatform local;
  net::NetGuest guest(local, *link.link, kHello);
  ENetEvent e;
  try {
    for (int i = 0; i < 1000; ++i) {
      guest.join(2ms);
      if (enet_host_service(old, &e, 1) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      const auto m = net::decode({e.packet->data, e.packet->dataLength});
      if (m && std::holds_alternative<net::Hello>(*m)) {
        const std::vector<std::uint8_t> no = net::encode(net::Refuse{
            "the host speaks protocol 2, this game 4: both players need the same version"});
        enet_peer_send(e.peer, 0,
                       enet_packet_create(no.data(), no.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_peer_disconnect_later(e.peer, 0);
      }
      enet_packet_destroy(e.packet);
    }
    ADD_FAILURE() << "the guest was not refused";
  } catch (const net::SessionEnded& ended) {
    EXPECT_EQ(ended.message,
              "The host refuses: the host speaks protocol 2, this game 4: both players need the "
              "same version.");
  }
  enet_host_destroy(old);
}

}  // namespace

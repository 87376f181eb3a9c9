#pragma once
// Forged connection requests, as a stranger floods a host with them: one
// real ENet request's bytes (no cookie), sent again from addresses that
// never answer.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

namespace test_support {

// One real request's bytes, caught on a socket of our own.
inline std::vector<std::uint8_t> enet_connection_request() {
  const int catcher = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  bind(catcher, reinterpret_cast<sockaddr*>(&at), sizeof at);
  getsockname(catcher, reinterpret_cast<sockaddr*>(&at), &size);
  ENetHost* maker = enet_host_create(nullptr, 1, 2, 0, 0);
  ENetAddress to{};
  to.host = htonl(INADDR_LOOPBACK);
  to.port = ntohs(at.sin_port);
  enet_host_connect(maker, &to, 2, 0);
  enet_host_flush(maker);
  std::vector<std::uint8_t> request(512);
  const ssize_t length = recv(catcher, request.data(), request.size(), 0);
  enet_host_destroy(maker);
  close(catcher);
  request.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return request;
}

// Sends `request` to 127.0.0.1:`port` from the `i`-th address of
// 127.1.0.0/16 (on loopback any of them can be bound).
inline void send_forged(std::span<const std::uint8_t> request, std::uint16_t port,
                        std::uint32_t i) {
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_port = htons(port);
  host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f010000u | (i & 0xffffu));  // 127.1.x.y
  bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from);
  sendto(s, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&host), sizeof host);
  close(s);
}

}  // namespace test_support

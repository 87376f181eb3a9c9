// bound_resend_times() writes ENet's private peer state: if ENet moves or
// changes those fields, a packet to a peer that stopped answering is no
// longer sent again within the bound, and this fails.
#include "net/enet_resends.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(EnetResends, APacketToASilentPeerGoesAgainWithinTheBound) {
  ASSERT_EQ(enet_initialize(), 0);
  ENetAddress any{};
  enet_address_set_host_ip(&any, "127.0.0.1");
  ENetHost* receiver = enet_host_create(&any, 1, 1, 0, 0);
  ENetHost* sender = enet_host_create(nullptr, 1, 1, 0, 0);
  ENetAddress to{};
  enet_socket_get_address(receiver->socket, &to);
  ENetPeer* peer = enet_host_connect(sender, &to, 1, 0);
  ENetEvent e;
  bool connected = false;
  for (int i = 0; i < 200 && !connected; ++i) {
    enet_host_service(receiver, &e, 1);
    connected = enet_host_service(sender, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_CONNECT;
  }
  ASSERT_TRUE(connected);
  // The receiver is no longer served: nothing is acknowledged.
  const char byte = 'x';
  enet_peer_send(peer, 0, enet_packet_create(&byte, 1, ENET_PACKET_FLAG_RELIABLE));
  std::vector<Clock::time_point> arrivals;
  const auto start = Clock::now();
  while (Clock::now() - start < 3s) {
    enet_host_service(sender, &e, 5);
    net::bound_resend_times(sender, 100, 400, 1);
    char buffer[2048];
    while (recv(receiver->socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
      arrivals.push_back(Clock::now());
    }
  }
  ASSERT_GE(arrivals.size(), 6u) << "the packet was not sent again often enough";
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_LE(arrivals[i] - arrivals[i - 1], 450ms) << "resend " << i;
  }
  enet_host_destroy(sender);
  enet_host_destroy(receiver);
}

}  // namespace

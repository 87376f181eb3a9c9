// The WebRTC link between a host and members on loopback, set up through a
// real murgolax-lobby: the data channels both ways, the check value, the
// lobby's refusals and a key that is not the room's.
#include "net/rtc/rtc_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/enet_link.h"
#include "net/joint_link.h"
#include "net/net_errors.h"
#include "tests/rtc/lobby_process.h"

namespace {

using namespace std::chrono_literals;
using net::rtc::RtcLink;
using Kind = RtcLink::Event::Kind;

using Lobby = test_support::LobbyProcess;

// Serves both links until `done` holds or 20 s have passed; returns the
// events of each.
template <class Done>
void serve(RtcLink& a, std::vector<RtcLink::Event>& a_events, RtcLink& b,
           std::vector<RtcLink::Event>& b_events, Done done) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!done() && std::chrono::steady_clock::now() < until) {
    for (auto& e : a.receive(5ms)) a_events.push_back(std::move(e));
    for (auto& e : b.receive(5ms)) b_events.push_back(std::move(e));
  }
}

bool has(const std::vector<RtcLink::Event>& events, Kind kind) {
  for (const auto& e : events) {
    if (e.kind == kind) return true;
  }
  return false;
}

const RtcLink::Event* received(const std::vector<RtcLink::Event>& events, net::Channel channel) {
  for (const auto& e : events) {
    if (e.kind == Kind::Received && e.channel == channel) return &e;
  }
  return nullptr;
}

TEST(RtcLink, AHostAndItsGuestTalkOnBothChannelsThroughALobby) {
  Lobby lobby;
  auto host = RtcLink::host(lobby.url);
  std::vector<RtcLink::Event> h, g;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!host->room() && std::chrono::steady_clock::now() < until) host->receive(20ms);
  ASSERT_TRUE(host->room());
  const net::rtc::Room room = *host->room();
  EXPECT_EQ(room.code.size(), 7u);
  const auto fragment = net::lobby::parse_room_fragment(room.join.substr(room.join.find('#')));
  ASSERT_TRUE(fragment);
  EXPECT_EQ(fragment->code, room.code);
  EXPECT_EQ(net::lobby::key_of(*fragment->key), room.key);

  auto guest = RtcLink::member(lobby.url, room.code, false, fragment->key);
  guest->open();
  serve(*host, h, *guest, g, [&] { return has(h, Kind::Joined) && has(g, Kind::Joined); });
  ASSERT_TRUE(has(h, Kind::Joined));
  ASSERT_TRUE(has(g, Kind::Joined));
  const auto to_host = g.front().peer, to_guest = h.front().peer;
  EXPECT_TRUE(guest->sealed(to_host));
  EXPECT_EQ(host->check(to_guest), guest->check(to_host));
  EXPECT_EQ(host->check(to_guest).size(), 7u);

  const std::vector<std::uint8_t> word{1, 2, 3}, alive{9};
  guest->send(to_host, net::Channel::Reliable, word);
  host->send(to_guest, net::Channel::Unreliable, alive);
  serve(*host, h, *guest, g, [&] {
    return received(h, net::Channel::Reliable) && received(g, net::Channel::Unreliable) &&
           guest->round_trip(to_host);
  });
  ASSERT_TRUE(received(h, net::Channel::Reliable));
  EXPECT_EQ(received(h, net::Channel::Reliable)->bytes, word);
  ASSERT_TRUE(received(g, net::Channel::Unreliable));
  EXPECT_EQ(received(g, net::Channel::Unreliable)->bytes, alive);
  EXPECT_TRUE(guest->round_trip(to_host));
  EXPECT_EQ(guest->path(to_host), net::rtc::Path::Direct);
  EXPECT_LT(guest->quiet_for(to_host), 2s);

  // A restart: the guest's new connection replaces the old one.
  guest->open();
  h.clear();
  g.clear();
  serve(*host, h, *guest, g, [&] { return has(h, Kind::Joined) && has(g, Kind::Joined); });
  EXPECT_TRUE(has(h, Kind::Left));
  ASSERT_TRUE(has(g, Kind::Joined));
  EXPECT_NE(h.back().peer, to_guest);
}

TEST(RtcLink, AHostsWordsKeepItsRoomForItsGuestsWayBack) {
  // A room that passes nothing for 2 s expires; the match here passes
  // nothing through the lobby for twice that, then the guest comes back.
  Lobby lobby({"--room-life=2"});
  auto host = RtcLink::host(lobby.url, 500ms);
  std::vector<RtcLink::Event> h, g;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!host->room() && std::chrono::steady_clock::now() < until) host->receive(20ms);
  ASSERT_TRUE(host->room());
  auto guest = RtcLink::member(lobby.url, host->room()->code, false, std::nullopt);
  guest->open();
  serve(*host, h, *guest, g, [&] { return has(h, Kind::Joined) && has(g, Kind::Joined); });
  ASSERT_TRUE(has(g, Kind::Joined));
  const auto quiet_until = std::chrono::steady_clock::now() + 4s;
  while (std::chrono::steady_clock::now() < quiet_until) {
    host->receive(5ms);
    guest->receive(5ms);
  }
  h.clear();
  g.clear();
  guest->open();  // after a drop: the seat is taken back through the lobby
  serve(*host, h, *guest, g, [&] { return has(h, Kind::Joined) && has(g, Kind::Joined); });
  EXPECT_TRUE(has(h, Kind::Joined)) << "the room was gone";
  EXPECT_TRUE(has(g, Kind::Joined)) << "the room was gone";
}

std::string refusal(const std::function<void()>& attempt) {
  try {
    attempt();
  } catch (const net::SessionEnded& ended) {
    return ended.message;
  }
  return "";
}

TEST(RtcLink, AMemberRefusesAWrongCodeAndAKeyThatIsNotTheRooms) {
  Lobby lobby;
  auto host = RtcLink::host(lobby.url);
  while (!host->room()) host->receive(20ms);
  const auto serve_member = [&](RtcLink& member) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      host->receive(5ms);
      member.receive(5ms);
    }
  };
  auto stranger = RtcLink::member(lobby.url, "2222222", false, std::nullopt);
  EXPECT_NE(refusal([&] { serve_member(*stranger); }).find("The lobby refused"), std::string::npos);

  auto other_key = *net::lobby::parse_key(host->room()->key);
  other_key[0] ^= 1;
  auto fooled = RtcLink::member(lobby.url, host->room()->code, false, other_key);
  fooled->open();
  EXPECT_NE(refusal([&] { serve_member(*fooled); }).find("someone is in the middle"),
            std::string::npos);
}

TEST(RtcLink, ALobbyThatCannotBeReachedIsOneLine) {
  net::rtc::LobbyUrl nowhere;
  nowhere.host = "127.0.0.1";
  nowhere.port = "1";
  try {
    RtcLink::member(nowhere, "ABCDEFG", false, std::nullopt);
    FAIL();
  } catch (const net::NetError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot reach the lobby at http://127.0.0.1:1/"),
              std::string::npos);
  }
}

}  // namespace

namespace {

TEST(JointLink, AHostServesAGuestByAddressAndOneByCodeAtOnce) {
  Lobby lobby;
  auto enet = net::EnetLink::listen("127.0.0.1", 0);
  const std::uint16_t port = enet->port();
  auto rtc = RtcLink::host(lobby.url);
  RtcLink* by_code = rtc.get();
  net::JointLink host(std::move(enet), std::move(rtc));
  ASSERT_TRUE(host.descriptor());
  while (!by_code->room()) host.receive(20ms);

  auto direct = net::EnetLink::connect("127.0.0.1", port);
  direct->open();
  auto member = RtcLink::member(lobby.url, by_code->room()->code, true, std::nullopt);
  member->open();
  std::vector<RtcLink::Event> h, d, m;
  const auto until = std::chrono::steady_clock::now() + 20s;
  const auto joined = [&](const std::vector<RtcLink::Event>& events) {
    return std::count_if(events.begin(), events.end(),
                         [](const RtcLink::Event& e) { return e.kind == Kind::Joined; });
  };
  while ((joined(h) < 2 || !has(d, Kind::Joined) || !has(m, Kind::Joined)) &&
         std::chrono::steady_clock::now() < until) {
    for (auto& e : host.receive(5ms)) h.push_back(std::move(e));
    for (auto& e : direct->receive(0ms)) d.push_back(std::move(e));
    for (auto& e : member->receive(0ms)) m.push_back(std::move(e));
  }
  ASSERT_EQ(joined(h), 2);
  // One peer of each part, told apart by their ids; a message to each
  // arrives by its own transport.
  std::vector<net::Link::PeerId> peers;
  for (const auto& e : h) {
    if (e.kind == Kind::Joined) peers.push_back(e.peer);
  }
  EXPECT_NE(peers[0] % 2, peers[1] % 2);
  EXPECT_FALSE(host.sealed(peers[0] % 2 == 0 ? peers[0] : peers[1]));  // ENet, as yet
  EXPECT_TRUE(host.sealed(peers[0] % 2 == 1 ? peers[0] : peers[1]));   // DTLS
  const std::vector<std::uint8_t> word{7};
  for (auto peer : peers) host.send(peer, net::Channel::Reliable, word);
  host.flush();
  d.clear();
  m.clear();
  while ((!received(d, net::Channel::Reliable) || !received(m, net::Channel::Reliable)) &&
         std::chrono::steady_clock::now() < until) {
    host.receive(5ms);
    for (auto& e : direct->receive(5ms)) d.push_back(std::move(e));
    for (auto& e : member->receive(0ms)) m.push_back(std::move(e));
  }
  ASSERT_TRUE(received(d, net::Channel::Reliable));
  ASSERT_TRUE(received(m, net::Channel::Reliable));
  EXPECT_EQ(received(d, net::Channel::Reliable)->bytes, word);
  EXPECT_EQ(received(m, net::Channel::Reliable)->bytes, word);
}

}  // namespace

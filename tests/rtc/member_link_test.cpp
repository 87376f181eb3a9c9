// A member by code chooses its way to the host on loopback, through a real
// murgolax-lobby: the host's ENet when its hello offers an address that
// answers under a key the member may trust, WebRTC otherwise; both sides
// then show the same check value, and the session's messages pass.
#include "net/rtc/member_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/joint_link.h"
#include "net/key_fingerprint.h"
#include "net/rtc/direct_host.h"
#include "tests/rtc/lobby_process.h"

namespace {

using namespace std::chrono_literals;
using net::rtc::MemberLink;
using net::rtc::Path;
using net::rtc::RtcLink;
using Kind = net::Link::Event::Kind;

using Lobby = test_support::LobbyProcess;

// A host by code as the game makes one: ENet, sealed, beside WebRTC.
struct Host {
  std::unique_ptr<net::EnetLink> enet = net::EnetLink::listen("127.0.0.1", 0);
  net::KeyPair key;
  net::SecureLink* sealed = nullptr;
  RtcLink* rtc = nullptr;
  std::unique_ptr<net::JointLink> link;
  explicit Host(const net::rtc::LobbyUrl& lobby, std::uint16_t offered_port) {
    auto secure = net::SecureLink::host(*enet, key);
    sealed = secure.get();
    auto by_code = RtcLink::host(lobby);
    rtc = by_code.get();
    rtc->set_direct(net::rtc::direct_offer("127.0.0.1", offered_port ? offered_port : enet->port(),
                                           fingerprint(), "", {}));
    link = std::make_unique<net::JointLink>(std::move(secure), std::move(by_code));
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!rtc->room() && std::chrono::steady_clock::now() < until) link->receive(20ms);
    if (!rtc->room()) throw std::runtime_error("no room");
  }
  std::string fingerprint() const { return net::key_fingerprint(key.public_key()); }
  // The host's side of a member's connection (a joint id).
  net::rtc::PathReport report(net::Link::PeerId peer) const {
    const auto inner = net::JointLink::inner(peer);
    if (net::JointLink::part_of(peer) == 1) return net::rtc::report_of(*rtc, inner);
    return net::rtc::report_of(*enet, *sealed, inner);
  }
};

TEST(MemberLink, TakesTheHostsEnetWhereItMayAndWebRtcElsewhere) {
  Lobby lobby;
  struct Case {
    const char* what;
    bool typed;
    std::string link_direct;  // "=" for the host's own
    bool reachable;
    Path want;
  };
  const Case cases[] = {
      {"a typed code, the host's ENet answers", true, "", true, Path::Enet},
      {"a link with the host's direct key", false, "=", true, Path::Enet},
      {"a link with another direct key: the lobby's offer is not the host's", false, "00000-00000",
       true, Path::Direct},
      {"a link without a direct key: nothing to hold the offer to", false, "", true, Path::Direct},
      {"a typed code, nothing answers at the offered address", true, "", false, Path::Direct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A port nothing listens on: one the system gave a socket that is gone.
    std::uint16_t nowhere = 0;
    if (!c.reachable) nowhere = net::EnetLink::listen("127.0.0.1", 0)->port();
    Host host(lobby.url, nowhere);
    MemberLink member(RtcLink::member(lobby.url, host.rtc->room()->code, false,
                                      net::lobby::parse_key(host.rtc->room()->key)),
                      c.typed, c.link_direct == "=" ? host.fingerprint() : c.link_direct);
    member.open();
    std::vector<net::Link::Event> h, m;
    const auto until = std::chrono::steady_clock::now() + 20s;
    const auto sealed_in = [](const std::vector<net::Link::Event>& events) {
      for (const auto& e : events) {
        if (e.kind == Kind::Sealed) return e.peer;
      }
      return net::Link::PeerId{0};
    };
    while (!(sealed_in(m) && sealed_in(h) && member.report() && member.report()->round_trip) &&
           std::chrono::steady_clock::now() < until) {
      for (auto& e : host.link->receive(5ms)) h.push_back(std::move(e));
      for (auto& e : member.receive(5ms)) m.push_back(std::move(e));
    }
    ASSERT_NE(sealed_in(m), 0u);
    ASSERT_TRUE(member.report());
    EXPECT_EQ(member.report()->path, c.want);
    EXPECT_TRUE(member.report()->round_trip);
    // The session sees one connection, sealed, and it carries what is sent.
    const auto to_host = sealed_in(m);
    ASSERT_EQ(m.front().kind, Kind::Joined);
    EXPECT_EQ(m.front().peer, to_host);
    EXPECT_TRUE(member.sealed(to_host));
    const std::vector<std::uint8_t> word{4, 2};
    member.send(to_host, net::Channel::Reliable, word);
    member.flush();
    net::Link::PeerId from = 0;
    while (!from && std::chrono::steady_clock::now() < until) {
      for (auto& e : host.link->receive(5ms)) {
        if (e.kind == Kind::Received && e.bytes == word) from = e.peer;
      }
      member.receive(0ms);
    }
    ASSERT_NE(from, 0u);
    EXPECT_EQ(net::JointLink::part_of(from), c.want == Path::Enet ? 0 : 1);
    EXPECT_EQ(host.report(from).check, member.report()->check);
    EXPECT_EQ(member.report()->check.size(), 7u);
  }
}

}  // namespace

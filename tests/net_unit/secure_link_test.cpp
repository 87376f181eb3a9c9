// A sealed link between a guest and a host on loopback: the guest takes the
// host's key only with the fingerprint it was given, and on a connection
// after its first only the first's key.
#include "net/secure_link.h"

#include <gtest/gtest.h>

#include <chrono>

#include "backends/headless/headless.h"
#include "net/net_play.h"
#include "tests/net_unit/sealed_links.h"

using namespace std::chrono_literals;

namespace {

const net::Hello kHello{net::kProtocolVersion, 42, "test"};

// Serves both sides until the guest has joined (true) or online play ended
// for it, whose line goes to `ended`.
bool join(net::NetHost& host, net::NetGuest& guest, std::string& ended) {
  try {
    for (int i = 0; i < 300; ++i) {
      host.accept(2ms);
      if (guest.join(2ms)) return true;
    }
    ended = "(nothing: it waits)";
  } catch (const net::SessionEnded& e) {
    ended = e.message;
  }
  return false;
}

TEST(SecureLink, AGuestTakesTheHostOnlyWithTheFingerprintItWasGiven) {
  test_support::HostLink real, impostor;
  backends::headless::HeadlessPlatform local;
  {
    test_support::GuestLink link(real.port(), real.fingerprint());
    net::NetHost host(local, *real.link, kHello);
    net::NetGuest guest(local, *link.link, kHello);
    std::string ended;
    EXPECT_TRUE(join(host, guest, ended)) << ended;
  }
  // Someone in between shows a key of its own: the guest that knows the
  // real host's fingerprint says so, and nothing of its join goes out.
  test_support::GuestLink link(impostor.port(), real.fingerprint());
  net::NetHost host(local, *impostor.link, kHello);
  net::NetGuest guest(local, *link.link, kHello);
  std::string ended;
  EXPECT_FALSE(join(host, guest, ended));
  EXPECT_EQ(ended, "Not connected: the host's key is #" + impostor.fingerprint() +
                       ", not the join line's #" + real.fingerprint() +
                       ": someone is between you and the host, and nothing more went to it.");
  EXPECT_EQ(host.spectators(), 0u);
}

TEST(SecureLink, AGuestComingBackTakesOnlyTheKeyOfItsFirstConnection) {
  auto first = std::make_unique<test_support::HostLink>();
  const std::uint16_t port = first->port();
  const std::string first_key = first->fingerprint();
  test_support::GuestLink guest(port);  // no fingerprint given
  guest.link->open();
  bool sealed = false;
  for (int i = 0; i < 300 && !sealed; ++i) {
    first->link->receive(1ms);
    for (const auto& e : guest.link->receive(1ms)) {
      sealed = sealed || e.kind == net::Link::Event::Kind::Sealed;
    }
  }
  ASSERT_TRUE(sealed);
  // Another host on the same port: what a party in between would be when
  // the guest connects again after a drop.
  first.reset();
  test_support::HostLink second(port);
  guest.link->open();
  std::string why;
  for (int i = 0; i < 600 && why.empty(); ++i) {
    second.link->receive(1ms);
    for (const auto& e : guest.link->receive(1ms)) {
      if (e.kind == net::Link::Event::Kind::Sealed) FAIL() << "the guest took another key";
      if (e.kind == net::Link::Event::Kind::Left) why = e.why;
    }
  }
  EXPECT_EQ(why, "the host's key is #" + second.fingerprint() + ", not the #" + first_key +
                     " of the host first joined: someone is between you and the host");
}

}  // namespace

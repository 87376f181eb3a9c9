// A guest whose hello differs from the host's is refused with the reason,
// whichever field differs.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "backends/headless/headless.h"
#include "net/net_play.h"
#include "tests/net_unit/sealed_links.h"

using namespace std::chrono_literals;

namespace {

// One guest hello that differs from the host's in a single field.
struct Case {
  const char* name;
  net::Hello guest;
  const char* reason;  // a part of the line the guest is given
};

class Refusal : public ::testing::TestWithParam<Case> {};

TEST_P(Refusal, TheGuestIsToldWhy) {
  const net::Hello host_hello{net::kProtocolVersion, 42, "1.0.0"};
  const test_support::HostLink host_link;
  const test_support::GuestLink guest_link(host_link.port());
  backends::headless::HeadlessPlatform host_local, guest_local;
  net::NetHost host{host_local, *host_link.link, host_hello};
  net::NetGuest guest{guest_local, *guest_link.link, GetParam().guest};
  try {
    for (int i = 0; i < 300; ++i) {
      EXPECT_FALSE(host.accept(5ms)) << "the host took a guest it should refuse";
      ASSERT_FALSE(guest.join(5ms)) << "the guest joined";
    }
    FAIL() << "the guest was not refused";
  } catch (const net::SessionEnded& e) {
    EXPECT_EQ(e.why, net::SessionEnded::Why::Refused);
    EXPECT_NE(e.message.find(GetParam().reason), std::string::npos) << e.message;
  }
}

// The host has 42 and "1.0.0". The version case expects the host's version in the reason, not the
// guest's "0.9.0". The names become part of the test names, where GoogleTest takes only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Hellos, Refusal,
    ::testing::Values(Case{"protocol",
                           {static_cast<std::uint16_t>(net::kProtocolVersion + 1), 42, "1.0.0"},
                           "protocol"},
                      Case{"version", {net::kProtocolVersion, 42, "0.9.0"}, "version 1.0.0"},
                      Case{"game_data", {net::kProtocolVersion, 43, "1.0.0"}, "game data differ"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// Which outside addresses a router may give that the internet reaches: a
// router that tells one of the others is itself behind a NAT.
#include <gtest/gtest.h>

#include "net/net_port_map.h"

namespace {

TEST(PortMapping, OnlyPublicOutsideAddressesCount) {
  struct Case {
    const char* address;
    bool is_public;
  };
  const Case cases[] = {
      {"203.0.113.7", true},
      {"100.128.47.1", true},
      {"100.63.255.255", true},
      {"172.32.0.1", true},
      {"11.0.0.1", true},
      {"223.255.255.255", true},
      {"100.64.0.1", false},
      {"100.127.255.255", false},  // shared: carrier-grade NAT
      {"10.1.2.3", false},
      {"172.16.0.1", false},
      {"172.31.255.255", false},
      {"192.168.1.1", false},
      {"127.0.0.1", false},
      {"169.254.1.1", false},
      {"0.0.0.0", false},
      {"224.0.0.1", false},
      {"255.255.255.255", false},
      {"", false},
      {"::1", false},
      {"203.0.113", false},
  };
  for (const Case& c : cases) EXPECT_EQ(net::is_public_ipv4(c.address), c.is_public) << c.address;
}

}  // namespace

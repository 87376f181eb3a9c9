// The host's cookies: good from the address they were given to, once, and
// for at most kCookieLife.
#include "net/cookie_jar.h"

#include <gtest/gtest.h>

namespace {

using net::CookieJar;
using std::chrono::seconds;

constexpr std::uint32_t kIp = 0x0100007f;  // 127.0.0.1, as ENet holds it
constexpr std::uint16_t kPort = 47470;

TEST(CookieJar, ACookieTakesOneConnectionFromItsAddressWithinItsLife) {
  const CookieJar::Clock::time_point start{seconds(1000)};
  const struct {
    const char* name;
    std::uint32_t ip;
    std::uint16_t port;
    seconds after;  // since the cookie was given
    bool twice;     // taken once already
    bool good;
  } cases[] = {
      {"at once", kIp, kPort, seconds(0), false, true},
      {"a second time", kIp, kPort, seconds(0), true, false},
      {"from another port", kIp, kPort + 1, seconds(0), false, false},
      {"from another address", kIp + 1, kPort, seconds(0), false, false},
      {"within its life", kIp, kPort, net::kCookieLife - seconds(1), false, true},
      {"past its life", kIp, kPort, net::kCookieLife, false, false},
  };
  for (const auto& c : cases) {
    CookieJar jar;
    const std::uint32_t cookie = jar.give(kIp, kPort, start);
    EXPECT_NE(cookie, 0u);
    if (c.twice) {
      ASSERT_TRUE(jar.take(kIp, kPort, cookie, start));
    }
    EXPECT_EQ(jar.take(c.ip, c.port, cookie, start + c.after), c.good) << c.name;
  }
}

TEST(CookieJar, EachJarHasItsOwnKey) {
  CookieJar a, b;
  const CookieJar::Clock::time_point now{seconds(5)};
  EXPECT_FALSE(b.take(kIp, kPort, a.give(kIp, kPort, now), now));
  EXPECT_TRUE(a.take(kIp, kPort, a.give(kIp, kPort, now), now));
}

}  // namespace

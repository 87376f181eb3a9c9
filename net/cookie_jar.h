#pragma once
// The host's cookies (the knock, net_message.h): what the host answers an
// address that knocks, and what a connection request from that address must
// bring to take a slot. A cookie is a keyed hash (SipHash, libsodium's
// crypto_shorthash) of the address and port it was given to and of the
// time, in periods of kCookieLife / 2: it is good only from that address
// and port, for kCookieLife at the most, and for one connection. So a
// connection request caught on the line and sent again later, from the
// address it came from, draws nothing back.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>

namespace net {

inline constexpr std::chrono::seconds kCookieLife{10};

class CookieJar {
 public:
  using Clock = std::chrono::steady_clock;
  CookieJar();  // with a random key

  // The cookie for `ip`:`port` (as ENet holds them) at `now`; never 0,
  // which is what a guest of an older version sends.
  std::uint32_t give(std::uint32_t ip, std::uint16_t port, Clock::time_point now) const;
  // Whether `cookie` was given to `ip`:`port` within kCookieLife of `now`
  // and not taken before; it is taken.
  bool take(std::uint32_t ip, std::uint16_t port, std::uint32_t cookie, Clock::time_point now);

 private:
  std::uint32_t cookie(std::uint32_t ip, std::uint16_t port, std::int64_t period) const;
  static std::int64_t period_of(Clock::time_point now);

  struct Taken {
    std::uint32_t ip;
    std::uint16_t port;
    std::uint32_t cookie;
    std::int64_t period;
  };
  // Cookies taken and still good; a connection slot each at most once in a
  // second or so, so a few hundred are more than a host ever holds.
  static constexpr std::size_t kMaxTaken = 256;
  std::array<std::uint8_t, 16> key_{};
  std::deque<Taken> taken_;
};

}  // namespace net

#include "net/cookie_jar.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "net/net_errors.h"

namespace net {

namespace {

constexpr auto kPeriod = std::chrono::duration_cast<std::chrono::nanoseconds>(kCookieLife) / 2;

}  // namespace

CookieJar::CookieJar() {
  if (sodium_init() < 0) throw NetError("the cryptography library cannot start");
  static_assert(sizeof key_ == crypto_shorthash_KEYBYTES);
  crypto_shorthash_keygen(key_.data());
}

std::int64_t CookieJar::period_of(Clock::time_point now) {
  return static_cast<std::int64_t>(now.time_since_epoch() / kPeriod);
}

std::uint32_t CookieJar::cookie(std::uint32_t ip, std::uint16_t port, std::int64_t period) const {
  std::uint8_t who[4 + 2 + 8];
  std::memcpy(who, &ip, 4);
  std::memcpy(who + 4, &port, 2);
  std::memcpy(who + 6, &period, 8);
  std::uint8_t hash[crypto_shorthash_BYTES];
  crypto_shorthash(hash, who, sizeof who, key_.data());
  std::uint32_t value = 0;
  std::memcpy(&value, hash, sizeof value);
  return value == 0 ? 1 : value;
}

std::uint32_t CookieJar::give(std::uint32_t ip, std::uint16_t port, Clock::time_point now) const {
  return cookie(ip, port, period_of(now));
}

bool CookieJar::take(std::uint32_t ip, std::uint16_t port, std::uint32_t value,
                     Clock::time_point now) {
  const std::int64_t period = period_of(now);
  // Given in this period or the last one: at most kCookieLife ago.
  std::int64_t given = period;
  if (value != cookie(ip, port, given)) {
    given = period - 1;
    if (value != cookie(ip, port, given)) return false;
  }
  std::erase_if(taken_, [&](const Taken& t) { return t.period < period - 1; });
  const bool again = std::any_of(taken_.begin(), taken_.end(), [&](const Taken& t) {
    return t.ip == ip && t.port == port && t.cookie == value && t.period == given;
  });
  if (again) return false;
  if (taken_.size() == kMaxTaken) taken_.pop_front();
  taken_.push_back({ip, port, value, given});
  return true;
}

}  // namespace net

#include "net/rtc/certificate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Certificate, APemCertificatesFingerprintIsTheSha256OfItsDer) {
  // "abc" as the DER, to check the digest against SHA-256's own test value.
  const auto f =
      net::rtc::pem_fingerprint("-----BEGIN CERTIFICATE-----\nYWJj\n-----END CERTIFICATE-----\n");
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)[0], 0xba);
  EXPECT_EQ((*f)[31], 0xad);
  for (const char* bad : {"YWJj", "-----BEGIN CERTIFICATE-----\n!!\n-----END CERTIFICATE-----",
                          "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----",
                          "-----BEGIN CERTIFICATE-----\nYWJj\n"}) {
    EXPECT_FALSE(net::rtc::pem_fingerprint(bad)) << bad;
  }
}

TEST(Certificate, TheCheckValueDependsOnBothKeysInTheirPlaces) {
  net::lobby::Fingerprint host{}, member{};
  host[0] = 1;
  const std::string check = net::rtc::check_of(host, member);
  ASSERT_EQ(check.size(), 7u);
  EXPECT_EQ(check[3], ' ');
  member[31] = 1;
  EXPECT_NE(net::rtc::check_of(host, member), check);
  EXPECT_NE(net::rtc::check_of(member, host), net::rtc::check_of(host, member));
}

}  // namespace

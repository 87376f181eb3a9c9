#include "net/rtc/host_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/rtc/lobby_client.h"

namespace {

using net::rtc::Fingerprint;

Fingerprint counting() {
  Fingerprint f{};
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return f;
}

TEST(HostKey, KeysGoBothWaysAndOnlyExactOnesAreRead) {
  const Fingerprint f = counting();
  const std::string key = net::rtc::encode_key(f);
  EXPECT_EQ(key.size(), 43u);
  EXPECT_EQ(net::rtc::decode_key(key), f);
  EXPECT_EQ(net::rtc::encode_key(Fingerprint{}), std::string(43, 'A'));
  for (const std::string& bad :
       std::vector<std::string>{key.substr(1), key + "A", key.substr(0, 42) + "B",  // stray bits
                                key.substr(0, 42) + "+", std::string()}) {
    EXPECT_FALSE(net::rtc::decode_key(bad)) << bad;
  }
}

TEST(HostKey, TheSdpsSha256FingerprintIsReadAndOthersIgnored) {
  const std::string hex =
      "D8:9E:B2:97:78:C7:24:DC:51:DC:43:BF:28:D0:C8:BC:A3:D7:49:66:58:69:BC:73:A4:21:DB:9F:3A:C4:"
      "F1:01";
  const std::string sdp =
      "v=0\r\na=fingerprint:sha-1 AA:BB\r\na=fingerprint:sha-256 " + hex + "\r\n";
  const auto f = net::rtc::sdp_fingerprint(sdp);
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)[0], 0xD8);
  EXPECT_EQ((*f)[31], 0x01);
  struct Case {
    const char* why;
    std::string sdp;
  };
  const std::string other = "00" + hex.substr(2);
  for (const Case& c : {
           Case{"none", "v=0\r\n"},
           Case{"short", "v=0\r\na=fingerprint:sha-256 D8:9E\r\n"},
           Case{"not hex", "v=0\r\na=fingerprint:sha-256 " + std::string(hex).replace(0, 1, "X")},
           Case{"two that differ", sdp + "a=fingerprint:SHA-256 " + other + "\r\n"},
           Case{"no algorithm", "v=0\r\na=fingerprint:" + hex + "\r\n"},
       }) {
    EXPECT_FALSE(net::rtc::sdp_fingerprint(c.sdp)) << c.why;
  }
  EXPECT_EQ(net::rtc::sdp_fingerprint(sdp + "a=fingerprint:SHA-256 " + hex + "\n"), f);
}

TEST(HostKey, APemCertificatesFingerprintIsTheSha256OfItsDer) {
  // "abc" as the DER, to check the digest against SHA-256's own test value.
  const std::string pem = "-----BEGIN CERTIFICATE-----\nYWJj\n-----END CERTIFICATE-----\n";
  const auto f = net::rtc::pem_fingerprint(pem);
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)[0], 0xba);
  EXPECT_EQ((*f)[31], 0xad);
  EXPECT_FALSE(net::rtc::pem_fingerprint("YWJj"));
  EXPECT_FALSE(
      net::rtc::pem_fingerprint("-----BEGIN CERTIFICATE-----\n!!\n-----END CERTIFICATE-----"));
}

TEST(HostKey, TheCheckValueIsSixSymbolsThatDependOnBothKeys) {
  const Fingerprint host = counting();
  Fingerprint member{};
  const std::string check = net::rtc::check_value(host, member);
  ASSERT_EQ(check.size(), 7u);
  EXPECT_EQ(check[3], ' ');
  for (char c : check.substr(0, 3) + check.substr(4)) {
    EXPECT_NE(std::string_view("23456789ABCDEFGHJKMNPQRSTUVWXYZ").find(c), std::string_view::npos);
  }
  member[31] = 1;
  EXPECT_NE(net::rtc::check_value(host, member), check);
  EXPECT_NE(net::rtc::check_value(member, host), net::rtc::check_value(host, member));
  EXPECT_EQ(net::rtc::check_value(host, Fingerprint{}), check);  // the same keys, the same value
}

TEST(HostKey, LinkFragments) {
  const Fingerprint f = counting();
  const std::string key = net::rtc::encode_key(f);
  const auto join = net::rtc::parse_fragment(net::rtc::fragment(false, "ABCDEFG", f));
  ASSERT_TRUE(join);
  EXPECT_FALSE(join->spectate);
  EXPECT_EQ(join->code, "ABCDEFG");
  EXPECT_EQ(join->key, f);
  const auto watch = net::rtc::parse_fragment("#spectate=abcdefg");
  ASSERT_TRUE(watch);
  EXPECT_TRUE(watch->spectate);
  EXPECT_FALSE(watch->key);
  for (const std::string& bad : std::vector<std::string>{
           "", "#", "#join=", "#key=" + key, "#join=A&key=short", "#join=A&join=B", "#join=A&x=1",
           "#join=A&key=" + key + "&key=" + key}) {
    EXPECT_FALSE(net::rtc::parse_fragment(bad)) << bad;
  }
}

TEST(LobbyUrl, AddressesOfALobby) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
    const char* path;
  };
  for (const Case& c : {
           Case{"http://lobby.example.org/", "lobby.example.org", "80", "/"},
           Case{"http://lobby.example.org", "lobby.example.org", "80", "/"},
           Case{"ws://127.0.0.1:8080/", "127.0.0.1", "8080", "/"},
           Case{"http://[::1]:8080/play/#join=ABC", "::1", "8080", "/play/"},
           Case{"http://h:1/a/index.html", "h", "1", "/a/"},
       }) {
    const auto parsed = net::rtc::parse_lobby_url(c.text);
    ASSERT_TRUE(std::holds_alternative<net::rtc::LobbyUrl>(parsed)) << c.text;
    const auto& url = std::get<net::rtc::LobbyUrl>(parsed);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.path, c.path);
  }
  EXPECT_EQ(std::get<net::rtc::LobbyUrl>(net::rtc::parse_lobby_url("http://h:8080/x/")).page(),
            "http://h:8080/x/");
  for (const char* bad :
       {"lobby.example.org", "https://h/", "http://", "http://h:0/", "http://h:99999/",
        "http://h:x/", "http://h?a/", "http://h/?q", "http://[::1/"}) {
    const auto parsed = net::rtc::parse_lobby_url(bad);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << bad;
    EXPECT_NE(std::get<std::string>(parsed).find("is not a lobby's address"), std::string::npos);
  }
}

}  // namespace

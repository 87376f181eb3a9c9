// The host's key in play by code: fingerprints read from session
// descriptions as browsers and GStreamer write them, keys and link
// fragments read back as they were written and refused when malformed, and
// the check value both sides show.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/lobby/room_key.h"

namespace {

namespace lobby = net::lobby;

lobby::Fingerprint counting(std::uint8_t from) {
  lobby::Fingerprint f{};
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>(from + i);
  return f;
}

std::string hex(const lobby::Fingerprint& f) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : f) {
    if (!text.empty()) text += ':';
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

const std::string kHex = hex(counting(0));

TEST(RoomKey, FingerprintsOfSessionDescriptions) {
  const std::string line = "a=fingerprint:sha-256 " + kHex;
  struct Case {
    const char* what;
    std::string sdp;
    bool taken;
  };
  const Case cases[] = {
      {"a browser's: in the media section, CRLF",
       "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\n"
       "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n" +
           line + "\r\na=setup:actpass\r\n",
       true},
      {"session level and media level alike, LF",
       "v=0\n" + line + "\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\n" + line + "\n", true},
      {"the hash named in upper case", "v=0\r\na=fingerprint:SHA-256 " + kHex + "\r\n", true},
      {"lower-case hex", "v=0\r\na=fingerprint:sha-256 " + hex(counting(0xa0)) + "\r\n", true},
      {"none", "v=0\r\ns=-\r\n", false},
      {"two that differ",
       "v=0\r\n" + line + "\r\na=fingerprint:sha-256 " + hex(counting(1)) + "\r\n", false},
      {"another hash", "v=0\r\na=fingerprint:sha-1 " + kHex.substr(0, 59) + "\r\n", false},
      {"sha-256 beside another hash", "v=0\r\n" + line + "\r\na=fingerprint:sha-1 AB\r\n", false},
      {"one byte short", "v=0\r\na=fingerprint:sha-256 " + kHex.substr(3) + "\r\n", false},
      {"one byte more", "v=0\r\n" + line + ":00\r\n", false},
      {"not hex", "v=0\r\na=fingerprint:sha-256 G" + kHex.substr(1) + "\r\n", false},
      {"dashes for colons", "v=0\r\na=fingerprint:sha-256 00-" + kHex.substr(3) + "\r\n", false},
      {"no hash named", "v=0\r\na=fingerprint:" + kHex + "\r\n", false},
  };
  for (const Case& c : cases) {
    const std::optional<lobby::Fingerprint> found = lobby::sdp_fingerprint(c.sdp);
    const bool lower = c.what == std::string("lower-case hex");
    EXPECT_EQ(found, c.taken ? std::optional(counting(lower ? 0xa0 : 0)) : std::nullopt) << c.what;
  }
}

TEST(RoomKey, KeysBothWays) {
  EXPECT_EQ(lobby::key_of(counting(0)), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");
  for (std::uint8_t from : {0, 1, 0x7f, 0xe0}) {
    const std::string key = lobby::key_of(counting(from));
    ASSERT_EQ(key.size(), lobby::kKeyLength);
    EXPECT_EQ(lobby::parse_key(key), counting(from));
  }
  const std::string good = lobby::key_of(counting(0));
  for (const std::string& bad : {std::string(), good.substr(1), good + "A",
                                 good.substr(0, 42) + "=", good.substr(0, 42) + "+",
                                 // the last symbol's two spare bits set
                                 good.substr(0, 42) + "9"}) {
    EXPECT_EQ(lobby::parse_key(bad), std::nullopt) << bad;
  }
}

TEST(RoomKey, CheckValues) {
  const lobby::Fingerprint host = counting(0);
  lobby::Fingerprint member{};
  for (std::size_t i = 0; i < member.size(); ++i) member[i] = static_cast<std::uint8_t>(0xff - i);
  const std::vector<std::uint8_t> message = lobby::check_message(host, member);
  ASSERT_EQ(message.size(), 14U + 64U);
  EXPECT_EQ(std::string(message.begin(), message.begin() + 14), "murgolax check");
  EXPECT_EQ(message[14], 0);
  EXPECT_EQ(message[14 + 32], 0xff);
  // Its SHA-256 (hashlib's): 85d3c890f6ee25be...
  const std::array<std::uint8_t, 32> digest = {0x85, 0xd3, 0xc8, 0x90, 0xf6, 0xee, 0x25, 0xbe,
                                               0xf7, 0xc2, 0xe1, 0xdc, 0x54, 0x88, 0x10, 0x9e,
                                               0xa9, 0x02, 0xac, 0xaa, 0x36, 0xf9, 0x8e, 0xf0,
                                               0x5b, 0xc2, 0xbe, 0xbe, 0x7b, 0xba, 0x49, 0x95};
  EXPECT_EQ(lobby::check_value(digest), "4ZY KFX");
  // Each side's place counts: a party in the middle shows each side a
  // certificate of its own, and the two messages differ.
  EXPECT_NE(lobby::check_message(host, member), lobby::check_message(member, host));
}

TEST(RoomKey, LinkFragments) {
  const lobby::Fingerprint key = counting(3);
  const std::string k = lobby::key_of(key);
  struct Case {
    std::string fragment;
    std::optional<lobby::RoomLink> link;
  };
  const Case cases[] = {
      {"#join=ABCDEFG", lobby::RoomLink{false, "ABCDEFG", std::nullopt, ""}},
      {"join=abcdefg", lobby::RoomLink{false, "ABCDEFG", std::nullopt, ""}},
      {"#spectate=2345678", lobby::RoomLink{true, "2345678", std::nullopt, ""}},
      {"#join=ABCDEFG&key=" + k, lobby::RoomLink{false, "ABCDEFG", key, ""}},
      {"#spectate=ABCDEFG&key=" + k, lobby::RoomLink{true, "ABCDEFG", key, ""}},
      {"", std::nullopt},
      {"#test=p", std::nullopt},
      {"#join=ABCDEF", std::nullopt},    // one symbol short
      {"#join=ABCDEF0", std::nullopt},   // a look-alike
      {"#join=ABCDEFG&", std::nullopt},  // a dangling part
      {"#join=ABCDEFG&key=", std::nullopt},
      {"#join=ABCDEFG&key=" + k.substr(1), std::nullopt},
      {"#join=ABCDEFG&who=" + k, std::nullopt},
      {"#join=ABCDEFG&key=" + k + "&x=1", std::nullopt},
      {"#join=ABCDEFG&key=" + k + "&direct=7K2QM-XR4TB",
       lobby::RoomLink{false, "ABCDEFG", key, "7K2QM-XR4TB"}},
      {"#join=ABCDEFG&key=" + k + "&direct=", std::nullopt},
      {"#join=ABCDEFG&key=" + k + "&direct=7k2qm", std::nullopt},
      {"#join=ABCDEFG&key=" + k + "&direct=7K2QM-XR4TB&x=1", std::nullopt},
      {"#join=ABCDEFG&direct=7K2QM-XR4TB", std::nullopt},  // only after a key
  };
  for (const Case& c : cases)
    EXPECT_EQ(lobby::parse_room_fragment(c.fragment), c.link) << c.fragment;
  EXPECT_EQ(lobby::link_with_key("http://lobby.example/#join=ABCDEFG", key),
            "http://lobby.example/#join=ABCDEFG&key=" + k);
  const std::string shown = lobby::link_with_key("https://x/#join=ABCDEFG", key);
  EXPECT_EQ(lobby::parse_room_fragment(shown.substr(shown.find('#'))),
            (lobby::RoomLink{false, "ABCDEFG", key, ""}));
  const std::string direct = lobby::link_with_key("https://x/#spectate=ABCDEFG", key, "7K2QM");
  EXPECT_EQ(lobby::parse_room_fragment(direct.substr(direct.find('#'))),
            (lobby::RoomLink{true, "ABCDEFG", key, "7K2QM"}));
}

}  // namespace

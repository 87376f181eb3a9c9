// The lobby's messages: a table of messages a member may send and must not,
// each refusal naming what is wrong, and every message of both directions
// read back as it was written.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "net/lobby/lobby_wire.h"

namespace {

namespace wire = net::lobby;

struct Good {
  std::string text;
  wire::MemberMessage message;
};

// A session description of `size` bytes (no line ends, which JSON would
// spell as escapes).
std::string sdp(std::size_t size) {
  std::string text = "v=0";
  text.resize(size, 'a');
  return text;
}

TEST(LobbyWire, MemberMessagesThatAreTaken) {
  const Good cases[] = {
      {R"({"type":"host"})", wire::Host{}},
      {R"({"type":"host","key":"ab:CD:01+/=_-."})", wire::Host{"ab:CD:01+/=_-."}},
      {R"({"type":"join","code":"ABCDEFG"})", wire::Join{"ABCDEFG"}},
      {R"({"type":"join","code":"abcdefg"})", wire::Join{"ABCDEFG"}},  // any case
      {R"( {"code":"2345678", "type":"spectate"} )", wire::Spectate{"2345678"}},
      {R"({"type":"resume","code":"ZZZZZZZ","token":"abcdefghijklmnopqrstuvwxyz012-_9"})",
       wire::Resume{"ZZZZZZZ", "abcdefghijklmnopqrstuvwxyz012-_9"}},
      {R"({"type":"leave"})", wire::Leave{}},
      {R"({"type":"offer","to":"guest","sdp":"v=0\r\ns=-\r\n"})",
       wire::Signal{wire::SignalKind::Offer, wire::Peer::Guest, "v=0\r\ns=-\r\n", ""}},
      {R"({"type":"answer","to":"host","sdp":"v=0\n"})",
       wire::Signal{wire::SignalKind::Answer, wire::Peer::Host, "v=0\n", ""}},
      {R"({"type":"candidate","to":"spectator-8","candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host","mid":"0"})",
       wire::Signal{wire::SignalKind::Candidate, wire::spectator(8),
                    "candidate:1 1 udp 1 127.0.0.1 9 typ host", "0"}},
      {R"({"type":"candidate","to":"host","candidate":"","mid":""})",
       wire::Signal{wire::SignalKind::Candidate, wire::Peer::Host, "", ""}},
      {R"({"type":"hello","to":"host","hello":"murgolax 1.0.0 protocol 2"})",
       wire::Signal{wire::SignalKind::Hello, wire::Peer::Host, "murgolax 1.0.0 protocol 2", ""}},
      {R"({"type":"offer","to":"guest","sdp":")" + sdp(wire::kMaxSdp) + R"("})",
       wire::Signal{wire::SignalKind::Offer, wire::Peer::Guest, sdp(wire::kMaxSdp), ""}},
  };
  for (const Good& good : cases) {
    auto parsed = wire::parse_member_message(good.text);
    ASSERT_TRUE(std::holds_alternative<wire::MemberMessage>(parsed))
        << good.text.substr(0, 120) << ": " << std::get<wire::Refusal>(parsed).reason;
    EXPECT_EQ(std::get<wire::MemberMessage>(parsed), good.message) << good.text.substr(0, 120);
  }
}

struct Bad {
  std::string text;
  std::string reason;  // a part of the refusal
};

TEST(LobbyWire, MemberMessagesThatAreRefused) {
  const Bad cases[] = {
      {"", "not JSON"},
      {"{", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {R"("host")", "not a JSON object"},
      {R"({"code":"ABCDEFG"})", "no type"},
      {R"({"type":7})", "no type"},
      {R"({"type":"teleport"})", "unknown message type 'teleport'"},
      {R"({"type":"a\nb"})", "unknown message type 'a?b'"},  // quoted on one line
      {R"({"type":"leave","\u0007":1})", "unknown field '?'"},
      {R"({"type":"host","key":"has space"})", "not a key fingerprint"},
      {R"({"type":"host","key":")" + std::string(wire::kMaxKey + 1, 'a') + R"("})",
       "over 64 bytes"},
      {R"({"type":"host","room":"x"})", "unknown field 'room'"},
      {R"({"type":"join"})", "field 'code' is missing"},
      {R"({"type":"join","code":12})", "field 'code' is not a string"},
      {R"({"type":"join","code":"ABCDEF"})", "not a room code"},    // too short
      {R"({"type":"join","code":"ABCDEFGH"})", "not a room code"},  // too long
      {R"({"type":"join","code":"ABCDEF0"})", "not a room code"},   // a zero
      {R"({"type":"join","code":"ABCDEFO"})", "not a room code"},   // an O
      {R"({"type":"join","code":"1BCDEFG"})", "not a room code"},   // a one
      {R"({"type":"join","code":"IBCDEFG"})", "not a room code"},   // an I
      {R"({"type":"join","code":"LBCDEFG"})", "not a room code"},   // an L
      {R"({"type":"join","code":"ABCDEFG","code2":1})", "unknown field 'code2'"},
      {R"({"type":"resume","code":"ABCDEFG","token":"short"})", "not a seat's token"},
      {R"({"type":"resume","code":"ABCDEFG","token":"abcdefghijklmnopqrstuvwxyz01234!"})",
       "not a seat's token"},
      {R"({"type":"leave","now":true})", "unknown field 'now'"},
      {R"({"type":"offer","to":"guest"})", "field 'sdp' is missing"},
      {R"({"type":"offer","sdp":"v=0\n"})", "field 'to' is missing"},
      {R"({"type":"offer","to":"everyone","sdp":"v=0\n"})", "names no member"},
      {R"({"type":"offer","to":"spectator-9","sdp":"v=0\n"})", "names no member"},
      {R"({"type":"offer","to":"spectator-0","sdp":"v=0\n"})", "names no member"},
      {R"({"type":"offer","to":"guest","sdp":"hello"})", "not a session description"},
      {R"({"type":"offer","to":"guest","sdp":"v=0\u0000"})", "not a session description"},
      {R"({"type":"offer","to":"guest","sdp":")" + sdp(wire::kMaxSdp + 1) + R"("})",
       "over 12288 bytes"},
      {R"({"type":"candidate","to":"host","candidate":"candidate:1"})", "field 'mid' is missing"},
      {R"({"type":"candidate","to":"host","candidate":"cand","mid":"0"})", "not an ICE candidate"},
      {R"({"type":"candidate","to":"host","candidate":"candidate:1\r\n","mid":"0"})",
       "not an ICE candidate"},
      {R"({"type":"candidate","to":"host","candidate":"candidate:1","mid":"a b"})",
       "not a media id"},
      {R"({"type":"hello","to":"host","hello":"caf\u00e9"})", "not printable"},
      {R"({"type":"hello","to":"host","hello":")" + std::string(wire::kMaxHello + 1, 'h') + R"("})",
       "over 1024 bytes"},
      {R"({"type":"hello","to":"host","hello":{"deep":[[[[[[[[1]]]]]]]]}})", "not a string"},
      {std::string(wire::kMaxMessage + 1, ' '), "over the limit of 16384"},
      {std::string(8000, '[') + std::string(8000, ']'), "not a JSON object"},
      {"{\"type\":\"host\"}\xff", "not JSON"},
      {"{\"type\":\"ho\xc3\x28st\"}", "not JSON"},  // invalid UTF-8
  };
  for (const Bad& bad : cases) {
    auto parsed = wire::parse_member_message(bad.text);
    ASSERT_TRUE(std::holds_alternative<wire::Refusal>(parsed)) << bad.text.substr(0, 120);
    const std::string& reason = std::get<wire::Refusal>(parsed).reason;
    EXPECT_NE(reason.find(bad.reason), std::string::npos)
        << bad.text.substr(0, 120) << " -> " << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;  // one line
    EXPECT_LE(reason.size(), wire::kMaxText);
  }
}

TEST(LobbyWire, EveryMessageReadsBackAsWritten) {
  const wire::MemberMessage from_members[] = {
      wire::Host{},
      wire::Host{"SHA256:abc"},
      wire::Join{"ABCDEFG"},
      wire::Spectate{"2222222"},
      wire::Resume{"ABCDEFG", std::string(wire::kTokenLength, 'x')},
      wire::Leave{},
      wire::Signal{wire::SignalKind::Offer, wire::Peer::Guest, "v=0\r\n", ""},
      wire::Signal{wire::SignalKind::Candidate, wire::spectator(3), "candidate:x", "data"},
      wire::Signal{wire::SignalKind::Hello, wire::Peer::Host, "", ""},
  };
  for (const auto& message : from_members) {
    const std::string text = wire::encode_member_message(message);
    auto parsed = wire::parse_member_message(text);
    ASSERT_TRUE(std::holds_alternative<wire::MemberMessage>(parsed)) << text;
    EXPECT_EQ(std::get<wire::MemberMessage>(parsed), message) << text;
  }
  wire::Welcome welcome{
      "ABCDEFG",
      wire::spectator(2),
      std::string(wire::kTokenLength, 'T'),
      "k:e:y",
      "http://127.0.0.1:8080/#join=ABCDEFG",
      "http://127.0.0.1:8080/#spectate=ABCDEFG",
      {{{"stun:127.0.0.1:3478"}, "", ""},
       {{"turn:127.0.0.1:3478?transport=udp", "turn:127.0.0.1:3478?transport=tcp"},
        "1700000000:ABCDEFG-guest",
        "c3VwZXJzZWNyZXQ="}},
      true};
  const wire::LobbyMessage from_lobby[] = {
      welcome,
      wire::Welcome{
          "ZZZZZZZ", wire::Peer::Host, std::string(wire::kTokenLength, 'a'), "", "", "", {}, false},
      wire::Member{wire::Peer::Guest, wire::MemberState::Joined},
      wire::Member{wire::spectator(8), wire::MemberState::Left},
      wire::Member{wire::Peer::Host, wire::MemberState::Away},
      wire::Signal{wire::SignalKind::Answer, wire::Peer::Host, "v=0\n", ""},
      wire::Closed{"The host closed the room."},
      wire::Error{"no room has the code ABCDEFG"},
  };
  for (const auto& message : from_lobby) {
    const std::string text = wire::encode_lobby_message(message);
    EXPECT_LE(text.size(), wire::kMaxMessage);
    auto parsed = wire::parse_lobby_message(text);
    ASSERT_TRUE(std::holds_alternative<wire::LobbyMessage>(parsed))
        << text << ": " << std::get<wire::Refusal>(parsed).reason;
    EXPECT_EQ(std::get<wire::LobbyMessage>(parsed), message) << text;
  }
}

TEST(LobbyWire, LobbyMessagesThatAreRefused) {
  const Bad cases[] = {
      {R"({"type":"member","peer":"guest","state":"asleep"})", "no member state"},
      {R"({"type":"offer","to":"guest","sdp":"v=0\n"})", "field 'from' is missing"},
      {R"({"type":"closed","reason":"a\nb"})", "not printable"},
      {R"({"type":"welcome","code":"ABCDEFG","you":"host","token":"x"})", "not a seat's token"},
      {R"({"type":"welcome","code":"ABCDEFG","you":"host","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","key":"","join":"","spectate":"","ice":[1],"resumed":false})",
       "non-object"},
      {R"({"type":"welcome","code":"ABCDEFG","you":"host","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","key":"","join":"","spectate":"","ice":[{"urls":["stun:x"],"extra":1}],"resumed":false})",
       "unknown field 'extra'"},
      {R"({"type":"welcome","code":"ABCDEFG","you":"host","token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","key":"","join":"","spectate":"","ice":[],"resumed":"yes"})",
       "not true or false"},
  };
  for (const Bad& bad : cases) {
    auto parsed = wire::parse_lobby_message(bad.text);
    ASSERT_TRUE(std::holds_alternative<wire::Refusal>(parsed)) << bad.text;
    const std::string& reason = std::get<wire::Refusal>(parsed).reason;
    EXPECT_NE(reason.find(bad.reason), std::string::npos) << bad.text << " -> " << reason;
  }
}

TEST(LobbyWire, MemberNamesAndCodes) {
  for (std::size_t i = 0; i < wire::kMaxPeers; ++i) {
    const auto peer = static_cast<wire::Peer>(i);
    EXPECT_EQ(wire::parse_peer(wire::peer_name(peer)), peer) << wire::peer_name(peer);
  }
  EXPECT_EQ(wire::peer_name(wire::spectator(1)), "spectator-1");
  EXPECT_FALSE(wire::parse_peer("Host"));
  // The alphabet leaves out every look-alike and still reaches 2^30 codes.
  for (char c : std::string("0O1IL"))
    EXPECT_EQ(wire::kCodeAlphabet.find(c), std::string::npos) << c;
  double codes = 1;
  for (std::size_t i = 0; i < wire::kCodeLength; ++i)
    codes *= static_cast<double>(wire::kCodeAlphabet.size());
  EXPECT_GE(codes, double(1 << 30));
}

}  // namespace

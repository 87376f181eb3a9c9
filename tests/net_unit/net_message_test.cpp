// The message codec: every kind round-trips, and malformed bytes are refused.
#include <gtest/gtest.h>

#include "net/net_message.h"
#include "net/net_play.h"
#include "tests/support/battle_key_cases.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// A picture's part: the palette, a row of one colour and one of a bit of
// everything (runs, literals of odd and even length).
net::Picture sample_picture() {
  net::Picture picture{
      true, net::Palette{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}, {}};
  net::PictureRow& solid = picture.rows.emplace_back();
  solid.y = 3;
  solid.pixels.fill(6);
  net::PictureRow& mixed = picture.rows.emplace_back();
  mixed.y = 349;
  for (std::size_t x = 0; x < mixed.pixels.size(); ++x) {
    mixed.pixels[x] = static_cast<std::uint8_t>(x < 300 ? (x * 7 / 3) % 16 : (x / 50) % 16);
  }
  return picture;
}

std::vector<net::Message> samples() {
  return {sample_picture(),
          net::Picture{false, std::nullopt, {net::PictureRow{0, {}}}},
          net::Hello{1, 0x1122334455667788ULL, "1.0.0"},
          net::Welcome{},
          net::Refuse{"a game is already being played on this host"},
          net::Reads{7, {{3, ""}, {0, "q"}, {12, std::string("\0Q", 2)}}},
          net::Check{99, 0xdeadbeefULL},
          net::Keys{{contract::KeyEvent::keystroke(","),
                     {contract::KeyEvent::Kind::Pause, ""},
                     {contract::KeyEvent::Kind::Lock, std::string("\0R", 2)}}},
          net::Alive{1500, 123456},
          net::Stop{net::StopReason::OutOfStep},
          net::Join{net::Role::Spectator, 0x0102030405060708ULL, 12345},
          net::Status{net::PausedBy::Guest, 8}};
}

TEST(NetMessage, EveryKindRoundTrips) {
  for (const net::Message& m : samples()) {
    const Bytes bytes = net::encode(m);
    const auto back = net::decode(bytes);
    ASSERT_TRUE(back.has_value()) << "kind " << m.index();
    EXPECT_TRUE(*back == m) << "kind " << m.index();
    // Every shorter prefix and any trailing byte are refused.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      EXPECT_FALSE(net::decode(std::span(bytes.data(), n)).has_value())
          << m.index() << " cut " << n;
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(net::decode(longer).has_value()) << "kind " << m.index();
  }
}

TEST(NetMessage, MalformedFieldsAreRefused) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"unknown type", {0}},
      {"unknown type 12", {12}},
      {"reads without runs", {4, 0, 0, 0, 0, 0}},
      {"a run with nothing", {4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"a key of three bytes", {4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 'a', 'b', 'c'}},
      {"two bytes without NUL", {4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 'a', 'b'}},
      {"an endless empty run", {4, 0, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff, 0}},
      {"keys: unknown kind", {6, 1, 5, 0}},
      {"keys: pause with a key", {6, 1, 1, 1, 'x'}},
      {"keys: none", {6, 0}},
      {"stop: unknown reason", {8, 4}},
      {"join: unknown role", {9, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"status: unknown pauser", {10, 3, 0}},
      {"refuse: control character", {3, 1, 7}},
      {"picture: an unknown flag", {11, 5, 0}},
      {"picture: saying nothing", {11, 0, 0}},
      {"picture: a palette value over 63",
       {11, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0}},
      {"picture: fewer rows than counted",
       {11, 1, 2, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
      {"picture: a row below the screen",
       {11, 1, 1, 94, 1, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
      {"picture: rows out of order", {11, 1, 2, 2,   0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
                                      0,  1, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
      {"picture: a row short of its pixels", {11, 1, 1, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
      {"picture: a run past the row's end",
       {11, 1, 1, 0, 0, 0, 0x10, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
      {"picture: a colour over 15", {11, 1, 1, 0, 0, 255, 16, 255, 0, 255, 0, 255, 0, 255, 0}},
      {"picture: a row not in the encoder's form (a run of four as a literal)",
       {11, 1, 1, 0, 0, 3, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 251, 0}},
      {"picture: a stray half after an odd literal",
       {11, 1, 1, 0, 0, 0, 0x11, 255, 0, 255, 0, 255, 0, 255, 0, 254, 0}},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(net::decode(bytes).has_value()) << name;
  EXPECT_FALSE(net::decode(Bytes(net::kMaxMessage + 1, 7)).has_value()) << "oversized";
}

// Each count and length at its limit is taken, and one more is refused,
// as the receiver finds it in bytes no sender of ours would make.
TEST(NetMessage, CountsAtTheirLimitAreTakenAndOneMoreIsNot) {
  net::Reads reads{5, std::vector<net::ReadRun>(net::kMaxRuns, net::ReadRun{2, "q"})};
  Bytes most = net::encode(reads);
  ASSERT_TRUE(net::decode(most).has_value());
  EXPECT_TRUE(*net::decode(most) == net::Message(reads));
  ASSERT_EQ(most[5], net::kMaxRuns) << "the run count follows the type and the first read";
  Bytes over = most;
  over[5] = net::kMaxRuns + 1;
  over.insert(over.end(), {2, 0, 0, 0, 1, 'q'});
  EXPECT_FALSE(net::decode(over).has_value()) << "a run more than kMaxRuns";

  const net::Keys keys{
      std::vector<contract::KeyEvent>(net::kMaxKeys, contract::KeyEvent::keystroke("q"))};
  most = net::encode(keys);
  ASSERT_TRUE(net::decode(most).has_value());
  EXPECT_TRUE(*net::decode(most) == net::Message(keys));
  ASSERT_EQ(most[1], net::kMaxKeys);
  over = most;
  over[1] = net::kMaxKeys + 1;
  over.insert(over.end(), {0, 1, 'q'});
  EXPECT_FALSE(net::decode(over).has_value()) << "a key more than kMaxKeys";

  const net::Refuse refuse{std::string(net::kMaxText, 'a')};
  most = net::encode(refuse);
  ASSERT_TRUE(net::decode(most).has_value());
  EXPECT_TRUE(*net::decode(most) == net::Message(refuse));
  over = {3, static_cast<std::uint8_t>(net::kMaxText + 1)};
  over.insert(over.end(), net::kMaxText + 1, 'a');
  EXPECT_FALSE(net::decode(over).has_value()) << "a reason longer than kMaxText";
}

// The layout both ends of a game rely on, kind by kind: the type byte, then
// the fields in order, integers little-endian, strings and keys after their
// length byte, key event kinds as numbered in KeyEvent::Kind.
TEST(NetMessage, EachKindHasItsDocumentedBytes) {
  const std::vector<std::pair<net::Message, Bytes>> cases = {
      {net::Hello{1, 0x1122334455667788ULL, "1.0.0"},
       {1, 1, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 5, '1', '.', '0', '.', '0'}},
      {net::Welcome{}, {2}},
      {net::Refuse{"full"}, {3, 4, 'f', 'u', 'l', 'l'}},
      {net::Reads{0x01020304, {{3, ""}, {0, "q"}, {0x050403, std::string("\0Q", 2)}}},
       {4, 4, 3, 2, 1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'q', 3, 4, 5, 0, 2, 0, 'Q'}},
      {net::Check{99, 0xdeadbeefULL}, {5, 99, 0, 0, 0, 0xef, 0xbe, 0xad, 0xde, 0, 0, 0, 0}},
      {net::Keys{{contract::KeyEvent::keystroke(","),
                  {contract::KeyEvent::Kind::Pause, ""},
                  {contract::KeyEvent::Kind::Break, ""},
                  {contract::KeyEvent::Kind::Lock, std::string("\0R", 2)}}},
       {6, 4, 0, 1, ',', 1, 0, 2, 0, 4, 2, 0, 'R'}},
      {net::Alive{0x0102, 0x0a0b0c0d}, {7, 2, 1, 0x0d, 0x0c, 0x0b, 0x0a}},
      {net::Stop{net::StopReason::Ended}, {8, 0}},
      {net::Stop{net::StopReason::OutOfStep}, {8, 1}},
      {net::Stop{net::StopReason::Finished}, {8, 3}},
      // Row 2: four 5s (a run), 1 2 3 (an odd literal), 633 zeros (runs of
      // at most 128).
      {[] {
         net::Picture picture{true, std::nullopt, {net::PictureRow{2, {5, 5, 5, 5, 1, 2, 3}}}};
         return picture;
       }(),
       {11, 1, 1, 2, 0, 131, 5, 2, 0x12, 0x30, 255, 0, 255, 0, 255, 0, 255, 0, 248, 0}},
  };
  for (const auto& [message, bytes] : cases) {
    EXPECT_EQ(net::encode(message), bytes) << "kind " << message.index();
    const auto back = net::decode(bytes);
    EXPECT_TRUE(back.has_value() && *back == message) << "kind " << message.index();
  }
}

TEST(NetMessage, KnockAndCookie) {
  const Bytes knock = net::encode_knock();
  EXPECT_EQ(knock.size(), net::kKnockSize);
  EXPECT_TRUE(net::is_knock(knock));
  EXPECT_FALSE(net::is_knock(Bytes(knock.begin(), knock.end() - 1))) << "short";
  const Bytes cookie = net::encode_cookie(0xa1b2c3d4);
  EXPECT_LT(cookie.size(), knock.size()) << "an answer must never be larger than the question";
  EXPECT_EQ(net::decode_cookie(cookie), 0xa1b2c3d4u);
  EXPECT_FALSE(net::decode_cookie(knock).has_value());
  EXPECT_FALSE(net::is_knock(cookie));
  // Neither is a message, nor a message either.
  EXPECT_FALSE(net::decode(knock).has_value());
  EXPECT_FALSE(net::decode_cookie(net::encode(net::Alive{})).has_value());
}

TEST(NetMessage, AHelloOfAnyVersionKeepsItsLayout) {
  // The first bytes of a hello are those of protocol 1's, so that a host of
  // either version can read the other's version and say why it refuses.
  const Bytes old_hello = {1, 1, 0, 8, 7, 6, 5, 4, 3, 2, 1, 3, '1', '.', '0'};
  const auto m = net::decode(old_hello);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<net::Hello>(*m).protocol, 1);
  EXPECT_EQ(net::encode(net::Hello{1, 0x0102030405060708ULL, "1.0"}), old_hello);
}

TEST(NetKeys, EachSideGetsItsOwnTank) {
  using contract::Player;
  const std::vector<std::tuple<Player, std::string, std::string>> cases = {
      {Player::Two, ",", "4"}, {Player::Two, "<", "4"}, {Player::Two, ".", "6"},
      {Player::Two, ">", "6"}, {Player::Two, " ", "0"}, {Player::Two, "4", "4"},
      {Player::Two, "q", "q"}, {Player::One, "4", ","}, {Player::One, "6", "."},
      {Player::One, "0", " "}, {Player::One, ",", ","}, {Player::One, "c", "c"},
  };
  for (const auto& [player, in, out] : cases) {
    EXPECT_EQ(contract::as_player_key(player, in), out) << in;
  }
  EXPECT_EQ(contract::as_player_key(Player::Two, std::string("\0K", 2)), std::string("\0K", 2));
}

}  // namespace

namespace {

TEST(NetEndReasons, EveryLineAndTheLostLinkFromItsTimes) {
  const net::Timing timing;
  const auto line = [&](net::EndReason e, const std::string& detail = "") {
    return net::end_line(e, detail, timing);
  };
  EXPECT_EQ(line(net::EndReason::PeerLeft), "The other player has left the game.");
  EXPECT_EQ(line(net::EndReason::OutOfStep),
            "The two games are out of step: the game has stopped.");
  EXPECT_EQ(line(net::EndReason::OutOfStep, "the pictures differ"),
            "The two games are out of step (the pictures differ): the game has stopped.");
  EXPECT_EQ(line(net::EndReason::Refused, "no"), "The host refuses: no.");
  EXPECT_EQ(line(net::EndReason::NoAnswer), "The host does not answer.");
  EXPECT_EQ(line(net::EndReason::LinkLost),
            "No word from the other player for 32 seconds: the game has ended.");
  EXPECT_EQ(net::end_line(net::EndReason::LinkLost, "",
                          net::Timing{std::chrono::seconds(2), std::chrono::seconds(5)}),
            "No word from the other player for 7 seconds: the game has ended.");
}

}  // namespace

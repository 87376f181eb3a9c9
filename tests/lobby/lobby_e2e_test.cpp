// murgolax-lobby as players meet it: the real program on loopback, members
// on real WebSockets. A host opens a room, a guest joins by its code, their
// offers, answers and candidates pass, spectators come and the ninth is
// refused, a lost member resumes with its token and finds its mail, wrong
// codes are limited per address, rooms expire, and what is malformed or
// oversized is refused with one line: with rooms in memory and in Redis.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <thread>

#include "tests/lobby/lobby_fixture.h"

namespace {

namespace wire = net::lobby;
using namespace test_support;

// Each rule holds alike with rooms in memory and with rooms in Redis.
class LobbyServer : public ::testing::TestWithParam<bool> {
 protected:
  std::vector<std::string> with_store(std::vector<std::string> options) {
    if (GetParam()) {
      redis_.emplace();
      options.push_back("--redis=" + redis_->url());
    }
    return options;
  }
  std::optional<RedisServer> redis_;
};

INSTANTIATE_TEST_SUITE_P(Stores, LobbyServer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Redis" : "Memory"; });

TEST_P(LobbyServer, HostAndGuestTradeOffersAnswersAndCandidates) {
  Lobby lobby(with_store({}));
  Member host(lobby.port);
  const auto room = open_room(host, "SHA256:hostkey");
  EXPECT_EQ(wire::normalize_code(room.code), room.code);
  EXPECT_EQ(room.you, wire::Peer::Host);
  EXPECT_EQ(room.join, "http://127.0.0.1:" + std::to_string(lobby.port) + "/#join=" + room.code);
  EXPECT_EQ(room.spectate,
            "http://127.0.0.1:" + std::to_string(lobby.port) + "/#spectate=" + room.code);

  Member guest(lobby.port);
  // The code as a person types it, in lower case.
  std::string typed = room.code;
  for (char& c : typed) c = static_cast<char>(std::tolower(c));
  const auto seat = join_room(guest, typed);
  EXPECT_EQ(seat.you, wire::Peer::Guest);
  EXPECT_EQ(seat.key, "SHA256:hostkey");  // the code stands for the host's key
  EXPECT_EQ(host.expect<wire::Member>(),
            (wire::Member{wire::Peer::Guest, wire::MemberState::Joined}));

  guest.send(signal(wire::SignalKind::Hello, wire::Peer::Host, "murgolax 1.0.0"));
  EXPECT_EQ(host.expect<wire::Signal>(),
            signal(wire::SignalKind::Hello, wire::Peer::Guest, "murgolax 1.0.0"));
  pass_set_up(host, guest);

  // A second guest finds the seat taken; the guest may talk only to the host.
  Member late(lobby.port);
  late.send(wire::Join{room.code});
  EXPECT_EQ(late.expect<wire::Error>().error, "the room already has a guest");
  guest.send(signal(wire::SignalKind::Offer, wire::spectator(1), kOffer));
  EXPECT_NE(guest.expect<wire::Error>().error.find("only the host"), std::string::npos);
  host.send(signal(wire::SignalKind::Offer, wire::Peer::Host, kOffer));
  EXPECT_NE(host.expect<wire::Error>().error.find("the host sends to"), std::string::npos);

  // The guest leaves; the host learns it and the seat is free again.
  guest.send(wire::Leave{});
  EXPECT_EQ(guest.expect<wire::Closed>().reason, "You left the room.");
  EXPECT_EQ(host.expect<wire::Member>(),
            (wire::Member{wire::Peer::Guest, wire::MemberState::Left}));
  EXPECT_EQ(join_room(late, room.code).you, wire::Peer::Guest);
  EXPECT_EQ(host.expect<wire::Member>().state, wire::MemberState::Joined);

  // The host closes the room for everyone.
  host.send(wire::Leave{});
  EXPECT_EQ(late.expect<wire::Closed>().reason, "The host closed the room.");
  EXPECT_TRUE(late.ended());
  Member after(lobby.port);
  after.send(wire::Join{room.code});
  EXPECT_EQ(after.expect<wire::Error>().error, "no room has the code " + room.code);
}

TEST_P(LobbyServer, EightSpectatorsAndNoNinth) {
  Lobby lobby(with_store({}));
  Member host(lobby.port);
  const auto room = open_room(host);
  std::vector<std::unique_ptr<Member>> spectators;
  for (std::size_t n = 1; n <= wire::kMaxSpectators; ++n) {
    spectators.push_back(std::make_unique<Member>(lobby.port));
    EXPECT_EQ(join_room(*spectators.back(), room.code, true).you, wire::spectator(n));
    EXPECT_EQ(host.expect<wire::Member>(),
              (wire::Member{wire::spectator(n), wire::MemberState::Joined}));
  }
  Member ninth(lobby.port);
  ninth.send(wire::Spectate{room.code});
  EXPECT_EQ(ninth.expect<wire::Error>().error, "the room has no free spectator seat");
  // Each spectator is reached by its own name, and only it.
  host.send(signal(wire::SignalKind::Offer, wire::spectator(5), kOffer));
  EXPECT_EQ(spectators[4]->expect<wire::Signal>().peer, wire::Peer::Host);
  EXPECT_TRUE(spectators[3]->silent());
  // A guest still has its own seat.
  Member guest(lobby.port);
  EXPECT_EQ(join_room(guest, room.code).you, wire::Peer::Guest);
}

TEST_P(LobbyServer, NothingCrossesFromOneRoomToAnother) {
  Lobby lobby(with_store({}));
  Member host_a(lobby.port), host_b(lobby.port), guest_b(lobby.port), stranger(lobby.port);
  open_room(host_a);
  const auto room_b = open_room(host_b);
  join_room(guest_b, room_b.code);
  host_b.expect<wire::Member>();
  // Room A's host has no guest: its offer to "guest" goes nowhere, and
  // certainly not to room B's guest.
  host_a.send(signal(wire::SignalKind::Offer, wire::Peer::Guest, kOffer));
  EXPECT_EQ(host_a.expect<wire::Error>().error, "the room has no guest");
  // A connection without a seat cannot send at all.
  stranger.send(signal(wire::SignalKind::Offer, wire::Peer::Guest, kOffer));
  EXPECT_NE(stranger.expect<wire::Error>().error.find("not in a room"), std::string::npos);
  EXPECT_TRUE(guest_b.silent());
}

TEST_P(LobbyServer, LostMemberResumesWithItsTokenAndFindsItsMail) {
  Lobby lobby(with_store({}));
  Member host(lobby.port);
  const auto room = open_room(host);
  auto guest = std::make_unique<Member>(lobby.port);
  const auto seat = join_room(*guest, room.code);
  host.expect<wire::Member>();
  guest->drop();
  EXPECT_EQ(host.expect<wire::Member>(),
            (wire::Member{wire::Peer::Guest, wire::MemberState::Away}));
  // What the host sends meanwhile waits for the guest.
  host.send(signal(wire::SignalKind::Offer, wire::Peer::Guest, kOffer));
  host.send(signal(wire::SignalKind::Candidate, wire::Peer::Guest, "", "0"));
  EXPECT_TRUE(host.silent(std::chrono::milliseconds(100)));

  Member back(lobby.port);
  back.send(wire::Resume{room.code, seat.token});
  const auto resumed = back.expect<wire::Welcome>();
  EXPECT_TRUE(resumed.resumed);
  EXPECT_EQ(resumed.you, wire::Peer::Guest);
  EXPECT_EQ(back.expect<wire::Signal>().kind, wire::SignalKind::Offer);
  EXPECT_EQ(back.expect<wire::Signal>().kind, wire::SignalKind::Candidate);
  EXPECT_EQ(host.expect<wire::Member>(),
            (wire::Member{wire::Peer::Guest, wire::MemberState::Back}));

  // A second resume with the same token takes the seat; the older
  // connection is told and ends.
  Member again(lobby.port);
  again.send(wire::Resume{room.code, seat.token});
  EXPECT_TRUE(again.expect<wire::Welcome>().resumed);
  EXPECT_NE(back.expect<wire::Closed>().reason.find("newer connection"), std::string::npos);
  // A token of another seat, or made up, does not.
  Member forger(lobby.port);
  forger.send(wire::Resume{room.code, std::string(wire::kTokenLength, 'A')});
  EXPECT_EQ(forger.expect<wire::Error>().error, "no seat to resume in room " + room.code);
}

TEST_P(LobbyServer, WrongCodesAreLimitedPerAddressUntilTheWindowPasses) {
  Lobby lobby(with_store({"--wrong-codes=10/2"}));
  Member host(lobby.port);
  const auto room = open_room(host);
  // A code that is surely wrong: the room's own with its first symbol changed.
  std::string wrong = room.code;
  wrong[0] = wrong[0] == '2' ? '3' : '2';
  Member guesser(lobby.port);
  for (int i = 0; i < 10; ++i) {
    guesser.send(wire::Join{wrong});
    EXPECT_EQ(guesser.expect<wire::Error>().error, "no room has the code " + wrong) << i;
  }
  // The eleventh is refused, even the right code, from any connection of
  // the address.
  guesser.send(wire::Join{room.code});
  EXPECT_NE(guesser.expect<wire::Error>().error.find("too many wrong codes"), std::string::npos);
  Member other(lobby.port);
  other.send(wire::Spectate{room.code});
  EXPECT_NE(other.expect<wire::Error>().error.find("too many wrong codes"), std::string::npos);
  // Once the window has passed, the right code works again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  wire::LobbyMessage answer;
  do {
    other.send(wire::Spectate{room.code});
    answer = other.receive();
  } while (std::holds_alternative<wire::Error>(answer) &&
           std::chrono::steady_clock::now() < deadline &&
           (std::this_thread::sleep_for(std::chrono::milliseconds(100)), true));
  ASSERT_TRUE(std::holds_alternative<wire::Welcome>(answer));
}

TEST_P(LobbyServer, UnusedRoomsExpire) {
  Lobby lobby(with_store({"--room-life=1"}));
  Member host(lobby.port);
  const auto room = open_room(host);
  EXPECT_EQ(host.expect<wire::Closed>(std::chrono::seconds(5)).reason,
            "The room was unused for 1 seconds.");
  EXPECT_TRUE(host.ended());
  Member guest(lobby.port);
  guest.send(wire::Join{room.code});
  EXPECT_EQ(guest.expect<wire::Error>().error, "no room has the code " + room.code);
}

// Asked to stop with members connected and a room open, it ends cleanly:
// the status the manual gives, and no fault in ending the connections.
TEST_P(LobbyServer, StopsWithStatusZeroWhileMembersAreConnected) {
  Lobby lobby(with_store({}));
  Member host(lobby.port), guest(lobby.port);
  const auto room = open_room(host);
  join_room(guest, room.code);
  EXPECT_EQ(host.expect<wire::Member>().state, wire::MemberState::Joined);
  ::kill(lobby.process.pid(), SIGTERM);
  EXPECT_EQ(lobby.process.wait(), 0);
}

TEST_P(LobbyServer, MalformedAndOversizedMessagesAreRefusedWithOneLine) {
  Lobby lobby(with_store({}));
  Member member(lobby.port);
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "message is not JSON"},
      {R"({"type":"join","code":"OOOOOOO"})", "field 'code' is not a room code"},
      {std::string(wire::kMaxMessage + 1, ' '), "message over the limit of 16384 bytes"},
      {"{\"type\":\"host\",\"key\":\"" + std::string(200000, 'k') + "\"}",
       "message over the limit of 16384 bytes"},
      {R"({"type":"offer","to":"guest","sdp":"v=0\n"})",
       "not in a room: send host, join, spectate or resume first"},
  };
  for (const auto& [text, error] : cases) {
    member.send_text(text);
    EXPECT_EQ(member.expect<wire::Error>().error, error) << text.substr(0, 60);
  }
  // Still served after all that.
  EXPECT_EQ(open_room(member).you, wire::Peer::Host);
  member.send(wire::Host{});
  EXPECT_NE(member.expect<wire::Error>().error.find("already in room"), std::string::npos);
}

TEST(LobbyProgram, RefusesUpgradesWithoutItsProtocolOrFromAnotherSite) {
  Lobby lobby({});
  EXPECT_ANY_THROW(Member(lobby.port, "", ""));
  EXPECT_ANY_THROW(Member(lobby.port, "", "murgolax-lobby.0"));
  EXPECT_ANY_THROW(Member(lobby.port, "http://evil.example"));
  Member own(lobby.port, "http://127.0.0.1:" + std::to_string(lobby.port));
  EXPECT_EQ(open_room(own).join.substr(0, 17), "http://127.0.0.1:");
}

// One HTTP request to the lobby: the status and the body.
std::pair<int, std::string> http_get(int port, const std::string& target) {
  boost::asio::io_context io;
  boost::beast::tcp_stream stream(io);
  stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                static_cast<unsigned short>(port)));
  boost::beast::http::request<boost::beast::http::empty_body> request(boost::beast::http::verb::get,
                                                                      target, 11);
  request.set(boost::beast::http::field::host, "127.0.0.1");
  boost::beast::http::write(stream, request);
  boost::beast::flat_buffer buffer;
  boost::beast::http::response<boost::beast::http::string_body> response;
  boost::beast::http::read(stream, buffer, response);
  return {static_cast<int>(response.result_int()), response.body()};
}

TEST(LobbyProgram, ServesThePageAndNothingOutsideIt) {
  test_support::TempDir dir;
  std::filesystem::create_directory(dir.path() / "page");
  std::ofstream(dir.path() / "page" / "index.html") << "<title>page</title>";
  std::ofstream(dir.path() / "secret.txt") << "secret";
  Lobby lobby({"--page=" + (dir.path() / "page").string()});
  EXPECT_EQ(http_get(lobby.port, "/"), std::make_pair(200, std::string("<title>page</title>")));
  EXPECT_EQ(http_get(lobby.port, "/../secret.txt").first, 404);
  EXPECT_EQ(http_get(lobby.port, "/%2e%2e/secret.txt").first, 404);
  EXPECT_EQ(http_get(lobby.port, "/missing.js").first, 404);
  const auto [status, table] = http_get(lobby.port, "/lobby.json");
  EXPECT_EQ(status, 200);
  EXPECT_NE(table.find("\"protocol\":\"murgolax-lobby.1\""), std::string::npos);
}

TEST(LobbyProgram, CommandLineErrorsAndHelp) {
  test_support::Process wrong(test_support::lobby_program(), {"--room-life=0"});
  EXPECT_EQ(wrong.wait(), 2);
  test_support::Process help(test_support::lobby_program(), {"--help"});
  EXPECT_NE(help.line().value_or("").find("Usage: murgolax-lobby"), std::string::npos);
  EXPECT_EQ(help.wait(), 0);
}

}  // namespace

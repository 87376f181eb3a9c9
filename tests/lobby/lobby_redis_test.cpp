// Many murgolax-lobby instances sharing rooms through one real redis-server:
// a host on one instance and its guest and spectators on another pass their
// set-up both ways; the wrong-code limit and expiry hold across instances;
// an instance killed mid set-up loses only its connections, whose members
// resume on the other with their mail; an instance serves only once Redis
// answers; and a Redis that stops answering, or goes away, gives members
// one clear line instead of silence.
#include <gtest/gtest.h>

#include <thread>

#include "tests/lobby/lobby_fixture.h"

namespace {

namespace wire = net::lobby;
using namespace test_support;
using namespace std::chrono_literals;

bool mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(LobbyInstances, HostOnOneGuestAndSpectatorsOnTheOther) {
  RedisServer redis;
  Lobby a({"--redis=" + redis.url()}), b({"--redis=" + redis.url()});
  Member host(a.port);
  const auto room = open_room(host, "SHA256:hostkey");
  Member guest(b.port);
  const auto seat = join_room(guest, room.code);
  EXPECT_EQ(seat.you, wire::Peer::Guest);
  EXPECT_EQ(seat.key, "SHA256:hostkey");
  EXPECT_EQ(seat.join, "http://127.0.0.1:" + std::to_string(b.port) + "/#join=" + room.code);
  EXPECT_EQ(host.expect<wire::Member>(),
            (wire::Member{wire::Peer::Guest, wire::MemberState::Joined}));

  pass_set_up(host, guest);

  // Spectators on the far instance take their own seats; each is reached
  // by its name alone, and the seat of a guest is not theirs to take.
  Member one(b.port), two(b.port);
  EXPECT_EQ(join_room(one, room.code, true).you, wire::spectator(1));
  EXPECT_EQ(join_room(two, room.code, true).you, wire::spectator(2));
  EXPECT_EQ(host.expect<wire::Member>().peer, wire::spectator(1));
  EXPECT_EQ(host.expect<wire::Member>().peer, wire::spectator(2));
  host.send(signal(wire::SignalKind::Offer, wire::spectator(2), kOffer));
  EXPECT_EQ(two.expect<wire::Signal>().kind, wire::SignalKind::Offer);
  two.send(signal(wire::SignalKind::Answer, wire::Peer::Host, kAnswer));
  EXPECT_EQ(host.expect<wire::Signal>().peer, wire::spectator(2));
  EXPECT_TRUE(one.silent());
  Member late(a.port);
  late.send(wire::Join{room.code});
  EXPECT_EQ(late.expect<wire::Error>().error, "the room already has a guest");

  // The host, on its instance, closes the room for the members on the other.
  host.send(wire::Leave{});
  for (Member* member : {&guest, &one, &two}) {
    EXPECT_EQ(member->expect<wire::Closed>().reason, "The host closed the room.");
    EXPECT_TRUE(member->ended());
  }
}

TEST(LobbyInstances, TheWrongCodeLimitHoldsAcrossInstances) {
  RedisServer redis;
  Lobby a({"--redis=" + redis.url(), "--wrong-codes=3/60"}),
      b({"--redis=" + redis.url(), "--wrong-codes=3/60"});
  Member host(a.port);
  const auto room = open_room(host);
  std::string wrong = room.code;
  wrong[0] = wrong[0] == '2' ? '3' : '2';
  // Wrong codes and made-up tokens on one instance count on the other.
  Member first(a.port), second(b.port);
  first.send(wire::Join{wrong});
  EXPECT_EQ(first.expect<wire::Error>().error, "no room has the code " + wrong);
  second.send(wire::Spectate{wrong});
  EXPECT_EQ(second.expect<wire::Error>().error, "no room has the code " + wrong);
  first.send(wire::Resume{room.code, std::string(wire::kTokenLength, 'A')});
  EXPECT_EQ(first.expect<wire::Error>().error, "no seat to resume in room " + room.code);
  second.send(wire::Join{room.code});
  const auto refused = second.expect<wire::Error>().error;
  EXPECT_TRUE(mentions(refused, "too many wrong codes")) << refused;
  EXPECT_TRUE(mentions(refused, "try again in 60 s")) << refused;
}

TEST(LobbyInstances, RoomsExpireInRedisForMembersOnEveryInstance) {
  RedisServer redis;
  Lobby a({"--redis=" + redis.url(), "--room-life=1"}),
      b({"--redis=" + redis.url(), "--room-life=1"});
  Member host(a.port), guest(b.port);
  const auto room = open_room(host);
  join_room(guest, room.code);
  EXPECT_EQ(host.expect<wire::Member>().state, wire::MemberState::Joined);
  EXPECT_NE(redis.cli({"TTL", "murgolax-lobby:room:" + room.code}), "-2");
  for (Member* member : {&host, &guest}) {
    EXPECT_EQ(member->expect<wire::Closed>(5s).reason, "The room was unused for 1 seconds.");
    EXPECT_TRUE(member->ended());
  }
  // Nothing of the room is left in Redis.
  EXPECT_EQ(redis.cli({"--scan", "--pattern", "murgolax-lobby:room:*"}), "");
  EXPECT_EQ(redis.cli({"--scan", "--pattern", "murgolax-lobby:box:*"}), "");
  EXPECT_EQ(redis.cli({"ZCARD", "murgolax-lobby:expiry"}), "0");
  Member late(b.port);
  late.send(wire::Join{room.code});
  EXPECT_EQ(late.expect<wire::Error>().error, "no room has the code " + room.code);
}

TEST(LobbyInstances, AKilledInstancesMemberResumesOnTheOtherWithItsMail) {
  RedisServer redis;
  Lobby a({"--redis=" + redis.url()});
  auto b = std::make_unique<Lobby>(std::vector<std::string>{"--redis=" + redis.url()});
  Member host(a.port);
  const auto room = open_room(host);
  auto guest = std::make_unique<Member>(b->port);
  const auto seat = join_room(*guest, room.code);
  EXPECT_EQ(host.expect<wire::Member>().state, wire::MemberState::Joined);
  host.send(signal(wire::SignalKind::Offer, wire::Peer::Guest, kOffer));
  EXPECT_EQ(guest->expect<wire::Signal>().kind, wire::SignalKind::Offer);

  // Mid set-up the guest's instance dies; what the host sends meanwhile
  // waits in Redis, and the first of it finds the guest away.
  b->process.kill_now();
  EXPECT_TRUE(guest->ended());
  host.send(signal(wire::SignalKind::Candidate, wire::Peer::Guest, kCandidate, "0"));
  EXPECT_EQ(host.expect<wire::Member>(),
            (wire::Member{wire::Peer::Guest, wire::MemberState::Away}));
  host.send(signal(wire::SignalKind::Candidate, wire::Peer::Guest, "", "0"));
  EXPECT_TRUE(host.silent(100ms));

  Member back(a.port);
  back.send(wire::Resume{room.code, seat.token});
  const auto resumed = back.expect<wire::Welcome>();
  EXPECT_TRUE(resumed.resumed);
  EXPECT_EQ(resumed.you, wire::Peer::Guest);
  EXPECT_EQ(back.expect<wire::Signal>(),
            signal(wire::SignalKind::Candidate, wire::Peer::Host, kCandidate, "0"));
  EXPECT_EQ(back.expect<wire::Signal>(),
            signal(wire::SignalKind::Candidate, wire::Peer::Host, "", "0"));
  EXPECT_EQ(host.expect<wire::Member>(),
            (wire::Member{wire::Peer::Guest, wire::MemberState::Back}));
  back.send(signal(wire::SignalKind::Answer, wire::Peer::Host, kAnswer));
  EXPECT_EQ(host.expect<wire::Signal>(),
            signal(wire::SignalKind::Answer, wire::Peer::Guest, kAnswer));
}

// Started before its Redis, an instance takes no member until Redis
// answers, then serves.
TEST(LobbyInstances, ServesOnlyOnceRedisAnswers) {
  test_support::TempDir dir("redis-late");
  const std::string socket = dir.file("redis.sock");
  test_support::Process lobby(test_support::lobby_program(),
                              {"--port=0", "--bind=127.0.0.1", "--redis=unix:" + socket});
  EXPECT_FALSE(lobby.line(500ms)) << "served before Redis was there";
  test_support::Process redis("/usr/bin/redis-server",
                              {"--port", "0", "--unixsocket", socket, "--save", "", "--appendonly",
                               "no", "--dir", dir.path().string()});
  const auto served = lobby.line(10s);
  ASSERT_TRUE(served);
  EXPECT_TRUE(mentions(*served, "serving on port")) << *served;
  EXPECT_TRUE(mentions(*served, "(rooms in Redis at unix:" + socket + ")")) << *served;
  const int port = std::stoi(served->substr(served->find("port ") + 5));
  Member host(port);
  EXPECT_EQ(open_room(host).you, wire::Peer::Host);
}

// The next message, which must be an error that names the room store; then
// the connection ends.
void expect_store_lost(Member& member) {
  const auto error = member.expect<wire::Error>(10s).error;
  EXPECT_TRUE(mentions(error, "room store")) << error;
  EXPECT_TRUE(member.ended());
}

TEST(LobbyInstances, ARedisThatStopsAnsweringOrGoesAwayIsOneClearLine) {
  RedisServer redis;
  Lobby a({"--redis=" + redis.url()}), b({"--redis=" + redis.url()});
  auto host = std::make_unique<Member>(a.port);
  auto guest = std::make_unique<Member>(b.port);
  const auto room = open_room(*host);
  join_room(*guest, room.code);
  EXPECT_EQ(host->expect<wire::Member>().state, wire::MemberState::Joined);

  // Redis stops answering: the members on both instances are told, and a
  // newcomer is refused at once.
  redis.pause();
  host->send(signal(wire::SignalKind::Offer, wire::Peer::Guest, kOffer));
  expect_store_lost(*host);
  expect_store_lost(*guest);
  Member newcomer(a.port);
  newcomer.send(wire::Host{});
  EXPECT_TRUE(mentions(newcomer.expect<wire::Error>(1s).error, "cannot reach its room store"));

  // Back again, the room is still there: the members resume.
  redis.go_on();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  wire::LobbyMessage answer;
  host = std::make_unique<Member>(a.port);
  do {
    host->send(wire::Resume{room.code, room.token});
    answer = host->receive();
  } while (std::holds_alternative<wire::Error>(answer) &&
           std::chrono::steady_clock::now() < deadline &&
           (std::this_thread::sleep_for(100ms), true));
  ASSERT_TRUE(std::holds_alternative<wire::Welcome>(answer));

  // Redis goes away for good.
  redis.kill_now();
  expect_store_lost(*host);
  Member another(b.port);
  another.send(wire::Join{room.code});
  EXPECT_TRUE(mentions(another.expect<wire::Error>(1s).error, "cannot reach its room store"));
}

}  // namespace

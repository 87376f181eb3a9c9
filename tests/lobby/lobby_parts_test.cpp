// The lobby's parts that need no network: TURN credentials against a known
// HMAC-SHA1, room codes and tokens, the page's paths, the address that wrong
// codes are counted by, the checks of a WebSocket upgrade, and the command
// line.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "lobby/http_session.h"
#include "lobby/ice_servers.h"
#include "lobby/lobby_options.h"
#include "lobby/page_files.h"
#include "lobby/room_store.h"
#include "lobby/secure_random.h"
#include "tests/lobby/lobby_fixture.h"

namespace {

namespace wire = net::lobby;

TEST(LobbyTurn, CredentialIsBase64OfHmacSha1) {
  // RFC 2202's second HMAC-SHA1 case: effcdf6ae5eb2fa2d27416d5f184df9c259a7c79.
  EXPECT_EQ(lobby::turn_credential("Jefe", "what do ya want for nothing?"),
            "7/zfauXrL6LSdBbV8YTfnCWafHk=");
}

TEST(LobbyTurn, ServersNameTheExpiryAndTheSeat) {
  lobby::IceConfig config{{"stun:127.0.0.1:3478"}, {"turn:127.0.0.1:3478"}, "secret", 600};
  const auto servers = lobby::ice_servers(config, 1'700'000'000, "ABCDEFG-guest");
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0].urls, std::vector<std::string>{"stun:127.0.0.1:3478"});
  EXPECT_TRUE(servers[0].username.empty());
  EXPECT_EQ(servers[1].username, "1700000600:ABCDEFG-guest");
  EXPECT_EQ(servers[1].credential, lobby::turn_credential("secret", servers[1].username));
  // No secret, no TURN: a member cannot be handed a relay it cannot use.
  config.turn_secret.clear();
  EXPECT_EQ(lobby::ice_servers(config, 0, "x").size(), 1u);
}

TEST(LobbyRandom, CodesUseEverySymbolEvenlyAndTokensDiffer) {
  std::array<int, 256> counts{};
  constexpr int kCodes = 100000;
  for (int i = 0; i < kCodes; ++i) {
    const std::string code = lobby::random_code();
    ASSERT_EQ(wire::normalize_code(code), code);
    for (char c : code) ++counts[static_cast<unsigned char>(c)];
  }
  // 700,000 symbols over 31: 22,581 each, give or take 150; a biased draw
  // (byte % 31 without rejection) gives the first 8 symbols 9 % more.
  const double expected = double(kCodes) * wire::kCodeLength / wire::kCodeAlphabet.size();
  for (char c : wire::kCodeAlphabet) {
    EXPECT_NEAR(counts[static_cast<unsigned char>(c)], expected, expected * 0.04) << c;
  }
  std::set<std::string> tokens;
  for (int i = 0; i < 1000; ++i) {
    const std::string token = lobby::random_token();
    ASSERT_EQ(token.size(), wire::kTokenLength);
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 1000u);
}

TEST(LobbyPage, OnlyPlainPathsReachFiles) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/srv/page/index.html"},
      {"/index.html", "/srv/page/index.html"},
      {"/page.js?v=2", "/srv/page/page.js"},
      {"/icons/icon-192.png", "/srv/page/icons/icon-192.png"},
      {"/../etc/passwd", nullptr},
      {"/a/../../etc/passwd", nullptr},
      {"/.git/config", nullptr},
      {"//etc/passwd", nullptr},
      {"/a%2e%2e/b", nullptr},
      {"/dir/", nullptr},
      {"relative", nullptr},
      {"/a b", nullptr},
      {"/a\\b", nullptr},
  };
  for (const auto& [target, file] : cases) {
    const auto found = lobby::page_file("/srv/page", target);
    if (file == nullptr) {
      EXPECT_FALSE(found) << target;
    } else {
      EXPECT_EQ(found, std::optional<std::string>(file)) << target;
    }
  }
  EXPECT_EQ(lobby::media_type("/srv/page/manifest.webmanifest"), "application/manifest+json");
  EXPECT_EQ(lobby::media_type("/x/page.js"), "text/javascript; charset=utf-8");
}

TEST(LobbyGuesses, CountedByAddressOrIpv6Network) {
  EXPECT_EQ(lobby::guess_address("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(lobby::guess_address("::ffff:192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(lobby::guess_address("2001:db8:1:2:aaaa::1"),
            lobby::guess_address("2001:db8:1:2:bbbb::9"));
  EXPECT_NE(lobby::guess_address("2001:db8:1:2::1"), lobby::guess_address("2001:db8:1:3::1"));
}

TEST(LobbyUpgrade, RefusesWhatIsNotTheLobbysOwn) {
  const std::optional<std::string> none;
  EXPECT_EQ(lobby::upgrade_problem("/lobby", "murgolax-lobby.1", "", "127.0.0.1:8080", none), "");
  EXPECT_EQ(lobby::upgrade_problem("/lobby?x", "chat, murgolax-lobby.1", "http://127.0.0.1:8080",
                                   "127.0.0.1:8080", none),
            "");
  EXPECT_EQ(lobby::upgrade_problem("/lobby", "murgolax-lobby.1", "https://lobby.example.org",
                                   "10.0.0.1:8080", std::string("https://lobby.example.org/")),
            "");
  EXPECT_NE(lobby::upgrade_problem("/other", "murgolax-lobby.1", "", "h", none), "");
  EXPECT_NE(lobby::upgrade_problem("/lobby", "murgolax-lobby.2", "", "h", none), "");
  EXPECT_NE(lobby::upgrade_problem("/lobby", "", "", "h", none), "");
  EXPECT_NE(
      lobby::upgrade_problem("/lobby", "murgolax-lobby.1", "http://evil.example", "h:1", none), "");
  EXPECT_NE(lobby::upgrade_problem("/lobby", "murgolax-lobby.1", "javascript://h:1", "h:1", none),
            "");
  EXPECT_NE(lobby::upgrade_problem("/lobby", "murgolax-lobby.1", "", "bad host", none), "");
}

using Words = std::vector<const char*>;

std::variant<lobby::LobbyOptions, cli::Finish> parse(const Words& words) {
  std::vector<const char*> argv{"murgolax-lobby"};
  argv.insert(argv.end(), words.begin(), words.end());
  return lobby::parse_lobby_options(static_cast<int>(argv.size()), argv.data());
}

TEST(LobbyOptions, TakesItsOptions) {
  auto parsed = parse({"--port=9000", "--page", "/srv/page", "--stun=stun:a:3478,stun:b",
                       "--room-life=5", "--wrong-codes=3/2", "--url=https://lobby.example.org"});
  ASSERT_TRUE(std::holds_alternative<lobby::LobbyOptions>(parsed))
      << std::get<cli::Finish>(parsed).text;
  const auto& o = std::get<lobby::LobbyOptions>(parsed);
  EXPECT_EQ(o.port, 9000);
  EXPECT_EQ(o.page, std::optional<std::string>("/srv/page"));
  EXPECT_EQ(o.stun, (std::vector<std::string>{"stun:a:3478", "stun:b"}));
  EXPECT_EQ(o.room_life, 5);
  EXPECT_EQ(o.guess_count, 3);
  EXPECT_EQ(o.guess_seconds, 2);
  EXPECT_EQ(o.url, std::optional<std::string>("https://lobby.example.org/"));
}

TEST(LobbyOptions, RefusesWithOneLineAndHelp) {
  const std::pair<Words, const char*> cases[] = {
      {{"--port=65536"}, "option '--port': '65536' is no port: give 0 to 65535"},
      {{"--port=-1"}, "is no port"},
      {{"--bind=localhost"}, "option '--bind': 'localhost' is no address"},
      {{"--stun=http://x"}, "'http://x' is no stun: URL: give stun:HOST[:PORT]"},
      {{"--turn-lifetime=3601"}, "60 to 3600"},
      {{"--url=ftp://x"}, "'ftp://x' is no address: give http://HOST[:PORT]/"},
      {{"--url=http://a\tb/"}, "\"http://a\\x09b/\" is no plain address"},
      {{"--wrong-codes=ten"}, "COUNT[/SECONDS]"},
      {{"--turn=turn:x"}, "needs '--turn-secret-file' or MURGOLAX_LOBBY_TURN_SECRET"},
      {{"--port=1", "--port=2"}, "'--port'"},
      {{"--redis=http://x"}, "is no Redis URL: give redis://HOST[:PORT] or unix:PATH"},
      {{"--redis=redis://:secret@x"}, "no plain host (no user or password"},
  };
  for (const auto& [words, reason] : cases) {
    auto parsed = parse(words);
    ASSERT_TRUE(std::holds_alternative<cli::Finish>(parsed)) << words[0];
    const auto& finish = std::get<cli::Finish>(parsed);
    EXPECT_EQ(finish.status, 2) << words[0];
    EXPECT_NE(finish.text.find(reason), std::string::npos) << finish.text;
    EXPECT_NE(finish.text.find("\nTry 'murgolax-lobby --help' for more information.\n"),
              std::string::npos);
  }
}

TEST(LobbyOptions, ReadsRedisAddresses) {
  using lobby::RedisAddress;
  const std::pair<const char*, RedisAddress> good[] = {
      {"redis://localhost", {"localhost", 6379, "", 0}},
      {"redis://10.0.0.5:6380/3", {"10.0.0.5", 6380, "", 3}},
      {"redis://[::1]:7000", {"::1", 7000, "", 0}},
      {"unix:/run/redis/redis.sock", {"", 6379, "/run/redis/redis.sock", 0}},
      {"unix:///run/redis.sock?db=2", {"", 6379, "/run/redis.sock", 2}},
  };
  for (const auto& [url, address] : good) {
    auto parsed = lobby::parse_redis_url(url);
    ASSERT_TRUE(std::holds_alternative<RedisAddress>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<RedisAddress>(parsed), address) << url;
    // As messages name it, and read back the same.
    EXPECT_EQ(lobby::parse_redis_url(lobby::redis_url(address)), parsed) << url;
  }
  const std::pair<const char*, const char*> bad[] = {
      {"redis://", "no plain host"},
      {"redis://host:0", "no port from 1 to 65535"},
      {"redis://host:", "no port from 1 to 65535"},
      {"redis://::1:6379", "IPv6 address in brackets"},
      {"redis://[::1", "unclosed '['"},
      {"redis://host/16", "no database from 0 to 15"},
      {"unix:relative.sock", "absolute path"},
      {"unix:/a b", "absolute path"},
      {"unix:/r.sock?db=x", "unix:PATH[?db=0..15]"},
  };
  for (const auto& [url, reason] : bad) {
    auto parsed = lobby::parse_redis_url(url);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << url;
    EXPECT_NE(std::get<std::string>(parsed).find(reason), std::string::npos)
        << std::get<std::string>(parsed);
  }
}

TEST(LobbyOptions, ReadsTheTurnSecretFromItsFile) {
  test_support::TempDir dir;
  const std::string file = (dir.path() / "secret").string();
  std::ofstream(file) << "s3cret\n";
  lobby::LobbyOptions options;
  options.turn = {"turn:127.0.0.1"};
  options.turn_secret_file = file;
  EXPECT_EQ(std::get<std::string>(lobby::turn_secret(options)), "s3cret");
  options.turn_secret_file = (dir.path() / "missing").string();
  const auto missing = std::get<cli::Finish>(lobby::turn_secret(options));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.text, "murgolax-lobby: cannot read the TURN secret: " +
                              *options.turn_secret_file + ": No such file or directory\n");
}

}  // namespace

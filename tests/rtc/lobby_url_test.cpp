#include "net/rtc/lobby_client.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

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

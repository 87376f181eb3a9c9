// The host and guest platforms in one process over loopback.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <vector>

#include "backends/headless/headless.h"
#include "net/net_play.h"
#include "tests/net_unit/sealed_links.h"

using namespace std::chrono_literals;

namespace {

struct Events final : contract::InputSink {
  std::vector<contract::KeyEvent> got;
  void deliver(const contract::KeyEvent& e) override { got.push_back(e); }
};

contract::ScreenView screen_of_nothing() {
  static std::array<std::uint8_t, 640 * 350> pixels{};
  static std::array<std::uint8_t, 16> palette{};
  return {pixels.data(), &palette};
}

struct Pair {
  explicit Pair(net::Timing t = {}) : timing(t) {}
  net::Timing timing;
  std::array<std::uint8_t, 640 * 350> pixels{};
  std::array<std::uint8_t, 16> palette{};
  contract::ScreenView screen{pixels.data(), &palette};
  net::Hello hello{net::kProtocolVersion, 42, "test"};
  test_support::HostLink host_link;
  test_support::GuestLink guest_link{host_link.port()};
  backends::headless::HeadlessPlatform host_local, guest_local;
  net::NetHost host{host_local, *host_link.link, hello, timing};
  net::NetGuest guest{guest_local, *guest_link.link, hello, net::Role::Player, timing};

  // Neither side can wait for the other to finish first, so they take turns of 5 ms each. The ||
  // skips the call for a side that has already succeeded, so accept() and join() are not asked
  // again after returning true.
  void connect() {
    bool welcomed = false, joined = false;
    for (int i = 0; i < 300 && !(welcomed && joined); ++i) {
      welcomed = welcomed || host.accept(5ms);
      joined = joined || guest.join(5ms);
    }
    ASSERT_TRUE(welcomed && joined);
  }
};

TEST(NetPlay, GuestKeysReachTheHostAsPlayerTwosIncludingThePause) {
  Pair p;
  p.connect();
  p.guest_local.push_key(",");
  p.guest_local.push_key(" ");
  p.guest_local.push({contract::KeyEvent::Kind::Pause, ""});
  Events guest_program, host_program;
  p.guest.poll(contract::Moment::Delay, guest_program, p.screen);
  EXPECT_TRUE(guest_program.got.empty()) << "the guest's own keys go to the host only";
  for (int i = 0; i < 200 && host_program.got.size() < 3; ++i) {
    p.host.poll(contract::Moment::Delay, host_program, p.screen);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(host_program.got.size(), 3u);
  EXPECT_EQ(host_program.got[0].key, "4");
  EXPECT_EQ(host_program.got[1].key, "0");
  EXPECT_EQ(host_program.got[2].kind, contract::KeyEvent::Kind::Pause);
}

TEST(NetPlay, TheGuestReadsExactlyTheHostsResults) {
  Pair p;
  p.connect();
  Events host_program;
  const std::vector<std::string> results = {"", "", "p", "", std::string("\0Q", 2), ""};
  for (const std::string& key : results) {
    p.host.poll(contract::Moment::KeyRead, host_program, p.screen);
    p.host.key_read(key);
  }
  std::this_thread::sleep_for(net::kRunFlush + 20ms);
  p.host.poll(contract::Moment::KeyRead, host_program, p.screen);  // sends what waited
  for (const std::string& key : results) {
    Events guest_program;
    p.guest.poll(contract::Moment::KeyRead, guest_program, p.screen);
    ASSERT_EQ(guest_program.got.size(), key.empty() ? 0u : 1u);
    if (!key.empty()) {
      EXPECT_EQ(guest_program.got[0].key, key);
    }
    p.guest.key_read(key);
  }
}

// The host keeps the results a guest that comes back may lack, not the
// whole match: once the guest's keep-alive says it has them, they go.
TEST(NetPlay, TheHostForgetsTheResultsTheGuestHas) {
  Pair p;
  p.connect();
  Events host_program, guest_program;
  for (int i = 0; i < 300; ++i) {
    p.host.poll(contract::Moment::KeyRead, host_program, p.screen);
    p.host.key_read(i % 2 == 0 ? "p" : "");
  }
  p.host.poll(contract::Moment::Delay, host_program, p.screen);  // the last run goes
  EXPECT_EQ(p.host.kept_runs(), 150U);
  for (int i = 0; i < 400 && p.host.kept_runs() != 0; ++i) {
    p.guest.poll(contract::Moment::Delay, guest_program, p.screen);
    p.host.poll(contract::Moment::Delay, host_program, p.screen);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(p.host.kept_runs(), 0U);
}

TEST(NetPlay, AReadOtherThanTheHostsIsOutOfStep) {
  Pair p;
  p.connect();
  Events host_program, guest_program;
  p.host.poll(contract::Moment::KeyRead, host_program, p.screen);
  p.host.key_read("p");
  p.guest.poll(contract::Moment::KeyRead, guest_program, p.screen);
  try {
    p.guest.key_read("q");
    FAIL() << "no out of step";
  } catch (const net::SessionEnded& e) {
    EXPECT_EQ(e.why, net::SessionEnded::Why::OutOfStep);
  }
  // And the host hears of it.
  try {
    for (int i = 0; i < 500; ++i) {
      p.host.poll(contract::Moment::Delay, host_program, p.screen);
      std::this_thread::sleep_for(1ms);
    }
    FAIL() << "the host did not stop";
  } catch (const net::SessionEnded& e) {
    EXPECT_EQ(e.why, net::SessionEnded::Why::OutOfStep);
    EXPECT_NE(e.message.find("out of step"), std::string::npos);
  }
}

// Notes the notices shown over the picture.
struct Notices final : net::Overlay {
  std::vector<std::string> seen;
  contract::ScreenView over(contract::ScreenView game, const std::string& text) override {
    seen.push_back(text);
    return game;
  }
};

// Compares only the beginning, so whatever follows these words in a notice does not matter.
bool lost(const std::string& notice) {
  return notice.starts_with("connection lost, waiting for the other player");
}

// One side stops serving its link, so the other hears nothing and gives the
// link up; the side that stopped still hears the other when it comes back,
// and must give the link up at once too, told by the other's last keep-alive
// (not 2 s later, when that side's own silence rule would).
TEST(NetPlay, ASideWhoseWordsNoLongerArriveLearnsItFromTheOther) {
  const net::Timing timing{300ms, 300ms};
  Events program;
  {
    Pair p(timing);
    p.connect();
    for (int i = 0; i < 300 && !lost(p.guest.notice()); ++i) {
      p.guest.poll(contract::Moment::Delay, program, p.screen);
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(lost(p.guest.notice()));
    Notices notices;
    p.host.set_overlay(&notices);
    try {
      p.host.poll(contract::Moment::Delay, program, p.screen);  // holds, then ends
      FAIL() << "the host went on";
    } catch (const net::SessionEnded& e) {
      EXPECT_NE(e.message.find("No word from the other player"), std::string::npos);
    }
    ASSERT_FALSE(notices.seen.empty());
    EXPECT_TRUE(lost(notices.seen.front())) << notices.seen.front();
  }
  {
    Pair p(timing);
    p.connect();
    try {
      for (int i = 0; i < 300; ++i) {
        p.host.poll(contract::Moment::Delay, program, p.screen);
        std::this_thread::sleep_for(5ms);
      }
      FAIL() << "the host did not give the link up";
    } catch (const net::SessionEnded&) {
    }
    p.guest.poll(contract::Moment::Delay, program, p.screen);
    EXPECT_TRUE(lost(p.guest.notice())) << "the guest's notice: " << p.guest.notice();
  }
}

// A sealed peer driven by hand: it sends whatever bytes it is given, sealed.
struct RawPeer {
  explicit RawPeer(std::uint16_t port) : guest(port) { guest.link->open(); }
  test_support::GuestLink guest;
  std::optional<net::Link::PeerId> peer;
  std::vector<net::Message> heard;
  bool left = false;
  void send(const std::vector<std::uint8_t>& bytes, net::Channel channel = net::Channel::Reliable) {
    guest.link->send(*peer, channel, bytes);
    guest.link->flush();
  }
  void serve() {
    for (const net::Link::Event& e : guest.link->receive(1ms)) {
      if (e.kind == net::Link::Event::Kind::Sealed) peer = e.peer;
      left = left || e.kind == net::Link::Event::Kind::Left;
      if (e.kind != net::Link::Event::Kind::Received) continue;
      if (const auto m = net::decode(e.bytes)) heard.push_back(*m);
    }
  }
  bool heard_refusal(const std::string& reason) const {
    return std::any_of(heard.begin(), heard.end(), [&](const net::Message& m) {
      return std::holds_alternative<net::Refuse>(m) && std::get<net::Refuse>(m).reason == reason;
    });
  }
};

TEST(NetPlay, ANewcomerWhoseWordsDoNotDecodeIsRefusedAndAPlayersAreCounted) {
  test_support::HostLink host_link;
  backends::headless::HeadlessPlatform local;
  const net::Hello hello{net::kProtocolVersion, 42, "test"};
  net::NetHost host(local, *host_link.link, hello);
  // Bytes no decoder takes, and good messages on the wrong channel: only a
  // keep-alive may come unreliably, and a keep-alive only so.
  const std::vector<std::pair<std::vector<std::uint8_t>, net::Channel>> junk = {
      {{0}, net::Channel::Reliable},
      {{4, 1}, net::Channel::Reliable},
      {{6, 1, 9, 0}, net::Channel::Reliable},
      {{1, 1, 0}, net::Channel::Reliable},
      {std::vector<std::uint8_t>(net::kMaxMessage + 1, 7), net::Channel::Reliable},
      {net::encode(hello), net::Channel::Unreliable},
      {net::encode(net::Alive{}), net::Channel::Reliable},
  };
  // From a newcomer, each is a hello the host cannot read.
  for (const auto& [bytes, channel] : junk) {
    RawPeer newcomer(host_link.port());
    for (int i = 0; i < 300 && !newcomer.peer; ++i) {
      host.accept(1ms);
      newcomer.serve();
    }
    ASSERT_TRUE(newcomer.peer) << "no keys";
    newcomer.send(bytes, channel);
    for (int i = 0; i < 300 && !newcomer.left; ++i) {
      host.accept(1ms);
      newcomer.serve();
    }
    EXPECT_TRUE(newcomer.heard_refusal("this host cannot read what this game sent"))
        << bytes.size() << " bytes";
    EXPECT_TRUE(newcomer.left) << "the host did not end the connection";
  }
  // From the player, they are counted and the match goes on.
  RawPeer player(host_link.port());
  bool welcomed = false;
  for (int i = 0; i < 300 && !welcomed; ++i) {
    welcomed = host.accept(1ms);
    player.serve();
    if (player.peer && player.heard.empty()) {
      player.send(net::encode(hello));
      player.send(net::encode(net::Join{net::Role::Player, 7, 0}));
      player.heard.push_back(net::Alive{});  // sent once
    }
  }
  ASSERT_TRUE(welcomed);
  const long before = host.dropped();
  for (const auto& [bytes, channel] : junk) player.send(bytes, channel);
  player.send(net::encode(net::Keys{{contract::KeyEvent::keystroke(",")}}));
  Events program;
  for (int i = 0; i < 300 && program.got.empty(); ++i) {
    host.poll(contract::Moment::Delay, program, screen_of_nothing());
    player.serve();
  }
  ASSERT_EQ(program.got.size(), 1u) << "the player's keys after the junk";
  EXPECT_EQ(program.got[0].key, "4");
  EXPECT_EQ(host.dropped() - before, static_cast<long>(junk.size()));
}

}  // namespace

namespace {

// Notes what the online platform puts on the title bar.
struct Titled final : contract::Platform {
  backends::headless::HeadlessPlatform inner;
  std::string note = "(none)";
  void poll(contract::Moment m, contract::InputSink& s, contract::ScreenView v) override {
    inner.poll(m, s, v);
  }
  void wait_until(contract::Nanos d, contract::Moment m, contract::InputSink& s,
                  contract::ScreenView v) override {
    inner.wait_until(d, m, s, v);
  }
  contract::Nanos now() override { return inner.now(); }
  void close() override { inner.close(); }
  void set_title_note(const std::string& n) override { note = n; }
};

TEST(NetPlay, BothPlayersTitleBarsCountTheSpectators) {
  std::array<std::uint8_t, 640 * 350> pixels{};
  std::array<std::uint8_t, 16> palette{};
  const contract::ScreenView screen{pixels.data(), &palette};
  const net::Hello hello{net::kProtocolVersion, 42, "test"};
  test_support::HostLink host_link;
  test_support::GuestLink guest_link(host_link.port()), spectator_link(host_link.port());
  Titled host_local, guest_local, spectator_local;
  net::NetHost host(host_local, *host_link.link, hello);
  net::NetGuest guest(guest_local, *guest_link.link, hello);
  net::NetGuest spectator(spectator_local, *spectator_link.link, hello, net::Role::Spectator);
  bool welcomed = false, joined = false;
  for (int i = 0; i < 400 && !(welcomed && joined); ++i) {
    welcomed = welcomed || host.accept(2ms);
    joined = joined || guest.join(2ms);
  }
  ASSERT_TRUE(welcomed && joined);
  Events program;
  bool spectating = false;
  for (int i = 0; i < 500 && !(spectating && guest_local.note == "1 spectator"); ++i) {
    host.poll(contract::Moment::Delay, program, screen);
    guest.poll(contract::Moment::Delay, program, screen);
    spectating = spectating || spectator.join(1ms);
  }
  EXPECT_TRUE(spectating);
  EXPECT_EQ(host_local.note, "1 spectator");
  EXPECT_EQ(guest_local.note, "1 spectator");
  EXPECT_EQ(net::spectator_note(0), "");
  EXPECT_EQ(net::spectator_note(8), "8 spectators");
}

}  // namespace

// A guest against a host played by the test through a link of its own: it
// hands the guest exactly the messages the test chooses, and keeps what
// the guest sends.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "backends/headless/headless.h"
#include "net/net_link.h"
#include "net/net_message.h"
#include "net/net_play.h"

namespace {

using namespace std::chrono_literals;

class ScriptedHost final : public net::Link {
 public:
  static constexpr PeerId kHost = 1;

  void arrive(const net::Message& message) {
    Event event;
    event.kind = Event::Kind::Received;
    event.peer = kHost;
    event.bytes = net::encode(message);
    event.sealed = true;
    pending_.push_back(std::move(event));
  }
  const std::vector<net::Message>& sent() const { return sent_; }

  void open() override {
    Event joined;
    joined.peer = kHost;
    pending_.push_back(std::move(joined));
  }
  std::vector<Event> receive(std::chrono::milliseconds) override {
    return std::exchange(pending_, {});
  }
  void send(PeerId, net::Channel, std::span<const std::uint8_t> bytes) override {
    if (const auto message = net::decode(bytes)) sent_.push_back(*message);
  }
  void flush() override {}
  void close(PeerId) override {}
  void drop(PeerId) override {}
  void admit(PeerId) override {}
  void farewell(std::chrono::milliseconds) override {}
  std::chrono::milliseconds quiet_for(PeerId) const override { return 0ms; }
  bool in_flight(PeerId) const override { return false; }
  std::size_t backlog(PeerId) const override { return 0; }
  bool sealed(PeerId) const override { return true; }
  std::optional<int> descriptor() const override { return std::nullopt; }
  long dropped() const override { return 0; }

 private:
  std::vector<Event> pending_;
  std::vector<net::Message> sent_;
};

struct Keys final : contract::InputSink {
  std::vector<contract::KeyString> got;
  void deliver(const contract::KeyEvent& event) override { got.push_back(event.key); }
};

// Read results come numbered; one whose number skips ahead of those
// received means some went missing: the guest is out of step, says so, and
// tells the host, rather than play on a game that is no longer the host's.
TEST(NetGuest, AGapInTheHostsReadsIsOutOfStepAndSaidSo) {
  std::array<std::uint8_t, 640 * 350> pixels{};
  std::array<std::uint8_t, 16> palette{};
  const contract::ScreenView screen{pixels.data(), &palette};
  backends::headless::HeadlessPlatform local;
  ScriptedHost link;
  net::NetGuest guest(local, link, net::Hello{net::kProtocolVersion, 42, "test"});
  link.arrive(net::Welcome{});
  bool joined = false;
  for (int i = 0; i < 10 && !joined; ++i) joined = guest.join(0ms);
  ASSERT_TRUE(joined);

  // Reads 0 to 2, in step: the guest's program reads them.
  link.arrive(net::Reads{0, {{2, "p"}}});
  Keys program;
  for (const contract::KeyString key : {"", "", "p"}) {
    guest.poll(contract::Moment::KeyRead, program, screen);
    guest.key_read(key);
  }
  EXPECT_EQ(program.got, std::vector<contract::KeyString>{"p"});

  // Then reads from 4 on: read 3 went missing, the smallest gap there is.
  link.arrive(net::Reads{4, {{0, "q"}}});
  try {
    guest.poll(contract::Moment::KeyRead, program, screen);
    FAIL() << "the guest played on past the gap";
  } catch (const net::SessionEnded& ended) {
    EXPECT_EQ(ended.why, net::SessionEnded::Why::OutOfStep);
    EXPECT_EQ(ended.message,
              "The two games are out of step (a read result went missing): the game has stopped.");
  }
  ASSERT_FALSE(link.sent().empty());
  EXPECT_TRUE(link.sent().back() == net::Message(net::Stop{net::StopReason::OutOfStep}))
      << "the host is told";
  EXPECT_EQ(program.got, std::vector<contract::KeyString>{"p"}) << "nothing past the gap is read";
}

}  // namespace

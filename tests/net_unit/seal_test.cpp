// Sealing one message: what a tampered, replayed, reflected or misdirected
// frame gets (nothing), the unreliable channel's window, the frames' layout
// and the fingerprints of keys.
#include "net/seal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/key_fingerprint.h"

namespace {

using net::Channel;
using net::SealedPeer;

// The two ends of one connection, keyed as a guest and its host key them.
struct Ends {
  net::KeyPair host_key, guest_key;
  SealedPeer guest{*net::SessionKeys::guest(guest_key, host_key.public_key())};
  SealedPeer host{*net::SessionKeys::host(host_key, guest_key.public_key())};
};

std::optional<std::string> open(SealedPeer& peer, Channel channel,
                                const std::vector<std::uint8_t>& bytes) {
  const std::optional<net::Frame> frame = net::decode_frame(bytes);
  if (!frame) return std::nullopt;
  const auto message = peer.open(channel, *frame);
  if (!message) return std::nullopt;
  return std::string(message->begin(), message->end());
}

std::vector<std::uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(Seal, OnlyWhatTheOtherEndSealedForThatChannelOpensAndOnlyOnce) {
  Ends ends;
  const auto first = ends.guest.seal(Channel::Reliable, bytes("stop"));
  const auto second = ends.guest.seal(Channel::Reliable, bytes("keys"));
  EXPECT_EQ(first.size(), 4 + net::kSealOverhead);
  EXPECT_EQ(open(ends.host, Channel::Reliable, first), "stop");
  EXPECT_EQ(open(ends.host, Channel::Reliable, first), std::nullopt) << "replayed";
  EXPECT_EQ(open(ends.host, Channel::Reliable, second), "keys");
  EXPECT_EQ(open(ends.host, Channel::Reliable, first), std::nullopt) << "an older one, after";

  const auto alive = ends.guest.seal(Channel::Unreliable, bytes("alive"));
  EXPECT_EQ(open(ends.host, Channel::Reliable, alive), std::nullopt) << "on the other channel";
  EXPECT_EQ(open(ends.guest, Channel::Unreliable, alive), std::nullopt) << "reflected back";
  for (std::size_t i = 0; i < alive.size(); ++i) {
    std::vector<std::uint8_t> tampered = alive;
    tampered[i] ^= 0x20;
    EXPECT_EQ(open(ends.host, Channel::Unreliable, tampered), std::nullopt) << "byte " << i;
  }
  EXPECT_EQ(open(ends.host, Channel::Unreliable, alive), "alive") << "after all that";
  Ends others;
  EXPECT_EQ(
      open(others.host, Channel::Unreliable, others.guest.seal(Channel::Unreliable, bytes("x"))),
      "x");
  EXPECT_EQ(open(others.host, Channel::Reliable, second), std::nullopt) << "another connection's";
}

TEST(Seal, TheUnreliableChannelTakesEachCounterOnceWithinItsWindow) {
  // Counters as they come, and whether each is taken.
  const struct {
    const char* name;
    std::vector<std::uint64_t> counters;
    std::string want;
  } cases[] = {
      {"in order, then again", {0, 1, 2, 2, 0}, "+++--"},
      {"out of order within the window", {5, 3, 4, 3, 0, 5}, "+++-+-"},
      {"64 back is the last it keeps", {0, 100, 37, 36, 99, 0}, "+++-+-"},
      {"further than the window at once", {1, 500, 1, 499, 436, 435}, "++-+--"},
  };
  for (const auto& c : cases) {
    net::ReplayWindow window;
    std::string got;
    for (std::uint64_t counter : c.counters) got += window.take(counter) ? '+' : '-';
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(Seal, TheUnreliableChannelsCounterIsTheNearestWithItsLowBits) {
  constexpr std::uint64_t k32 = std::uint64_t{1} << 32;
  const struct {
    const char* name;
    std::uint64_t taken;  // the highest counter taken (none: 0 untaken)
    std::uint32_t low;
    std::uint64_t want;
  } cases[] = {
      {"the first ones", 0, 5, 5},
      {"just ahead", 100, 101, 101},
      {"just behind", 100, 99, 99},
      {"over the 32 bits", k32 - 2, 1, k32 + 1},
      {"back under them", k32 + 1, 0xfffffffe, k32 - 2},
      {"far up at the start stays up", 10, 0xffffffff, 0xffffffff},
  };
  for (const auto& c : cases) {
    net::ReplayWindow window;
    window.take(c.taken);
    EXPECT_EQ(window.nearest(c.low), c.want) << c.name;
  }
}

TEST(Seal, FramesHaveTheirLayoutAndNothingElseDecodes) {
  net::KeyPair key;
  const auto offer = net::encode_offer(key.public_key());
  ASSERT_EQ(offer.size(), 34u);
  EXPECT_EQ(offer[0], 0xA1);
  EXPECT_EQ(offer[1], 1) << "the version";
  const auto decoded = net::decode_frame(offer);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->kind, net::Frame::Kind::Offer);
  EXPECT_EQ(decoded->key, key.public_key());
  EXPECT_EQ(net::encode_answer(key.public_key())[0], 0xA2);
  Ends ends;
  const auto sealed = ends.host.seal(Channel::Reliable, bytes("ab"));
  EXPECT_EQ(sealed[0], 0xA3);
  const std::vector<std::vector<std::uint8_t>> refused = {
      {},
      {0xA1},
      std::vector<std::uint8_t>(offer.begin(), offer.end() - 1),  // short
      [&] {
        auto longer = offer;
        longer.push_back(0);
        return longer;
      }(),
      [&] {
        auto other = offer;
        other[1] = 2;
        return other;
      }(),  // a version to come
      std::vector<std::uint8_t>(sealed.begin(), sealed.begin() + net::kSealOverhead),  // empty
      {0xA4, 1, 2},
  };
  for (const auto& b : refused) EXPECT_FALSE(net::decode_frame(b)) << b.size() << " bytes";
  EXPECT_TRUE(net::is_frame(offer));
  EXPECT_FALSE(net::is_frame(std::vector<std::uint8_t>{1, 3, 0}));  // a hello in the clear
}

TEST(KeyFingerprint, ReadsAsWrittenWhateverACarefulPersonTypes) {
  net::KeyPair a, b;
  const std::string fingerprint = net::key_fingerprint(a.public_key());
  ASSERT_EQ(fingerprint.size(), 11u);
  EXPECT_EQ(fingerprint[5], '-');
  EXPECT_EQ(net::key_fingerprint(a.public_key()), fingerprint);
  EXPECT_NE(net::key_fingerprint(b.public_key()), fingerprint);
  EXPECT_EQ(net::read_key_fingerprint(fingerprint), fingerprint);
  const struct {
    const char* typed;
    std::optional<std::string> read;
  } cases[] = {
      {"7K2QM-XR4TB", "7K2QM-XR4TB"},         {"7k2qmxr4tb", "7K2QM-XR4TB"},
      {"OIL23-45678", "01123-45678"},                                        // the look-alikes
      {"0-1-2-3-4-5-6-7-8-9", "01234-56789"}, {"7K2QM-XR4T", std::nullopt},  // nine
      {"7K2QM-XR4TBB", std::nullopt},                                        // eleven
      {"7K2QM-XR4TU", std::nullopt},                                         // U is none of them
      {"7K2QM XR4TB", std::nullopt},          {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::read_key_fingerprint(c.typed), c.read) << c.typed;
  }
}

}  // namespace

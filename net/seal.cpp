#include "net/seal.h"

#include <sodium.h>

#include <algorithm>

namespace net {

namespace {

constexpr std::size_t kHeader = 5;  // type and counter: the additional data
static_assert(kSealOverhead == kHeader + crypto_aead_chacha20poly1305_ietf_ABYTES);
constexpr std::uint64_t kLow = std::uint64_t{1} << 32;
constexpr std::size_t kKeyFrame = 2 + kKeySize;

std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce(Channel channel,
                                                                            std::uint64_t counter) {
  std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> n{};
  n[0] = channel == Channel::Reliable ? 0 : 1;
  for (int i = 0; i < 8; ++i) n[4 + static_cast<std::size_t>(i)] = (counter >> (8 * i)) & 0xff;
  return n;
}

std::vector<std::uint8_t> key_frame(Frame::Kind kind, const PublicKey& key) {
  std::vector<std::uint8_t> bytes(kKeyFrame);
  bytes[0] = static_cast<std::uint8_t>(kind);
  bytes[1] = kFrameVersion;
  std::copy(key.begin(), key.end(), bytes.begin() + 2);
  return bytes;
}

}  // namespace

bool is_frame(std::span<const std::uint8_t> bytes) {
  return !bytes.empty() && bytes[0] >= static_cast<std::uint8_t>(Frame::Kind::Offer) &&
         bytes[0] <= static_cast<std::uint8_t>(Frame::Kind::Sealed);
}

std::optional<Frame> decode_frame(std::span<const std::uint8_t> bytes) {
  if (!is_frame(bytes)) return std::nullopt;
  Frame frame;
  frame.kind = static_cast<Frame::Kind>(bytes[0]);
  if (frame.kind != Frame::Kind::Sealed) {
    if (bytes.size() != kKeyFrame || bytes[1] != kFrameVersion) return std::nullopt;
    std::copy(bytes.begin() + 2, bytes.end(), frame.key.begin());
    return frame;
  }
  if (bytes.size() <= kSealOverhead) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i) {
    frame.counter |= static_cast<std::uint32_t>(bytes[1 + i]) << (8 * i);
  }
  frame.sealed = bytes.subspan(kHeader);
  return frame;
}

std::vector<std::uint8_t> encode_offer(const PublicKey& key) {
  return key_frame(Frame::Kind::Offer, key);
}

std::vector<std::uint8_t> encode_answer(const PublicKey& key) {
  return key_frame(Frame::Kind::Answer, key);
}

std::uint64_t ReplayWindow::nearest(std::uint32_t low) const {
  const std::uint64_t top = top_ == 0 ? 0 : top_ - 1;
  std::uint64_t counter = (top & ~(kLow - 1)) | low;
  if (counter > top && counter - top > kLow / 2 && counter >= kLow) counter -= kLow;
  if (counter < top && top - counter > kLow / 2) counter += kLow;
  return counter;
}

bool ReplayWindow::take(std::uint64_t counter) {
  if (counter >= top_) {
    const std::uint64_t shift = counter - top_ + 1;
    seen_ = shift >= 64 ? 0 : seen_ << shift;
    seen_ |= 1;
    top_ = counter + 1;
    return true;
  }
  const std::uint64_t age = top_ - 1 - counter;
  if (age >= kReplayWindow) return false;
  const std::uint64_t bit = std::uint64_t{1} << age;
  if ((seen_ & bit) != 0) return false;
  seen_ |= bit;
  return true;
}

std::vector<std::uint8_t> SealedPeer::seal(Channel channel, std::span<const std::uint8_t> message) {
  std::uint64_t& counter = sent_[channel == Channel::Reliable ? 0 : 1];
  std::vector<std::uint8_t> frame(kSealOverhead + message.size());
  frame[0] = static_cast<std::uint8_t>(Frame::Kind::Sealed);
  for (std::size_t i = 0; i < 4; ++i) frame[1 + i] = (counter >> (8 * i)) & 0xff;
  const auto n = nonce(channel, counter++);
  unsigned long long size = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(frame.data() + kHeader, &size, message.data(),
                                            message.size(), frame.data(), kHeader, nullptr,
                                            n.data(), keys_.send.data());
  return frame;
}

std::optional<std::vector<std::uint8_t>> SealedPeer::open(Channel channel, const Frame& frame) {
  if (frame.kind != Frame::Kind::Sealed || frame.sealed.size() < kSealOverhead - kHeader) {
    return std::nullopt;
  }
  // The whole counter: on the reliable channel the first one up from the
  // next it takes, on the unreliable one the nearest to the highest taken.
  std::uint64_t counter = 0;
  if (channel == Channel::Reliable) {
    counter = (reliable_next_ & ~(kLow - 1)) | frame.counter;
    if (counter < reliable_next_) counter += kLow;
  } else {
    counter = unreliable_.nearest(frame.counter);
  }
  std::array<std::uint8_t, kHeader> header{};
  header[0] = static_cast<std::uint8_t>(Frame::Kind::Sealed);
  for (std::size_t i = 0; i < 4; ++i) header[1 + i] = (frame.counter >> (8 * i)) & 0xff;
  const auto n = nonce(channel, counter);
  std::vector<std::uint8_t> message(frame.sealed.size() - (kSealOverhead - kHeader));
  unsigned long long size = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(message.data(), &size, nullptr, frame.sealed.data(),
                                                frame.sealed.size(), header.data(), header.size(),
                                                n.data(), keys_.receive.data()) != 0) {
    return std::nullopt;
  }
  // Only what is authentic counts against the replay rules.
  if (channel == Channel::Reliable) {
    reliable_next_ = counter + 1;
  } else if (!unreliable_.take(counter)) {
    return std::nullopt;
  }
  return message;
}

}  // namespace net

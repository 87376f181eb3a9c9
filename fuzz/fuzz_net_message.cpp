// Any bytes from the network: the decoder refuses them or returns a message
// that encodes back to exactly those bytes; so does a knock's answer, and a
// sealed link's key frame. A sealed frame made of them never opens (only
// what the other end sealed does), and the bytes sealed as a message open to
// themselves once.
#include <cstdlib>
#include <span>

#include "net/net_message.h"
#include "net/seal.h"

namespace {

// The two ends of one sealed connection, for the whole run.
struct Ends {
  net::KeyPair host_key, guest_key;
  net::SealedPeer guest{*net::SessionKeys::guest(guest_key, host_key.public_key())};
  net::SealedPeer host{*net::SessionKeys::host(host_key, guest_key.public_key())};
};

void frames(std::span<const std::uint8_t> bytes, Ends& ends) {
  if (const auto frame = net::decode_frame(bytes)) {
    using Kind = net::Frame::Kind;
    if (frame->kind == Kind::Offer &&
        net::encode_offer(frame->key) != std::vector(bytes.begin(), bytes.end()))
      std::abort();
    if (frame->kind == Kind::Answer &&
        net::encode_answer(frame->key) != std::vector(bytes.begin(), bytes.end()))
      std::abort();
    if (frame->kind == Kind::Sealed && ends.host.open(net::Channel::Unreliable, *frame))
      std::abort();
  }
  const std::vector<std::uint8_t> sealed = ends.guest.seal(net::Channel::Unreliable, bytes);
  const auto frame = net::decode_frame(sealed);
  if (bytes.empty()) {
    if (frame) std::abort();  // nothing sealed is no frame
    return;
  }
  if (!frame) std::abort();
  const auto opened = ends.host.open(net::Channel::Unreliable, *frame);
  if (!opened || *opened != std::vector(bytes.begin(), bytes.end())) std::abort();
  if (ends.host.open(net::Channel::Unreliable, *frame)) std::abort();  // a replay
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Ends ends;
  const std::span<const std::uint8_t> bytes(data, size);
  frames(bytes, ends);
  if (const auto cookie = net::decode_cookie(bytes)) {
    if (net::encode_cookie(*cookie) != std::vector(data, data + size)) std::abort();
  }
  const auto message = net::decode(bytes);
  if (!message) return 0;
  const std::vector<std::uint8_t> again = net::encode(*message);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}

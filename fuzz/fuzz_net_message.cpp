// Any bytes from the network: the decoder refuses them or returns a message
// that encodes back to exactly those bytes; so does a knock's answer.
#include <cstdlib>
#include <span>

#include "net/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto cookie = net::decode_cookie(bytes)) {
    if (net::encode_cookie(*cookie) != std::vector(data, data + size)) std::abort();
  }
  const auto message = net::decode(bytes);
  if (!message) return 0;
  const std::vector<std::uint8_t> again = net::encode(*message);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}

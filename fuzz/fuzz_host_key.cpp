// What a peer or a link hands over about keys: a description's fingerprint,
// a certificate, a link's fragment. Each is read or refused, and what is read
// goes back to the same text.
#include <cstdlib>
#include <string_view>

#include "net/rtc/host_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static_cast<void>(net::rtc::sdp_fingerprint(text));
  static_cast<void>(net::rtc::pem_fingerprint(text));
  if (const auto key = net::rtc::decode_key(text)) {
    if (net::rtc::encode_key(*key) != text) std::abort();
  }
  if (const auto fragment = net::rtc::parse_fragment(text)) {
    if (fragment->code.empty()) std::abort();
    if (fragment->key) {
      const auto again = net::rtc::parse_fragment(
          net::rtc::fragment(fragment->spectate, fragment->code, *fragment->key));
      if (!again || again->code != fragment->code || again->key != fragment->key) std::abort();
    }
  }
  return 0;
}

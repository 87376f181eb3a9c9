#pragma once
// How a fingerprint of the host's key (key_exchange.h) is written and read:
// ten symbols of Crockford's base 32 (digits and letters without I, L, O,
// U), 50 bits, shown as two groups of five ("7K2QM-XR4TB"). Read back,
// case, dashes and the look-alikes O (0), I and L (1) do not matter.
// Headers only, for the command line that reads one without the network.

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net {

inline constexpr char kFingerprintAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t kFingerprintSymbols = 10;  // of 5 bits each

// The fingerprint of the top 50 bits of `bits`.
inline std::string write_key_fingerprint(std::uint64_t bits) {
  std::string text;
  for (std::size_t i = 0; i < kFingerprintSymbols; ++i) {
    if (i == kFingerprintSymbols / 2) text += '-';
    text += kFingerprintAlphabet[(bits >> (59 - 5 * i)) & 31];
  }
  return text;
}

// The fingerprint in `text` as write_key_fingerprint() writes it, or
// nothing when `text` is not ten symbols of the alphabet (dashes aside).
inline std::optional<std::string> read_key_fingerprint(std::string_view text) {
  std::uint64_t bits = 0;
  std::size_t symbols = 0;
  for (char c : text) {
    if (c == '-') continue;
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == 'O') upper = '0';
    if (upper == 'I' || upper == 'L') upper = '1';
    const std::string_view alphabet(kFingerprintAlphabet);
    const std::size_t value = alphabet.find(upper);
    if (value == std::string_view::npos || upper == '\0' || symbols == kFingerprintSymbols) {
      return std::nullopt;
    }
    bits |= std::uint64_t{value} << (59 - 5 * symbols++);
  }
  if (symbols != kFingerprintSymbols) return std::nullopt;
  return write_key_fingerprint(bits);
}

}  // namespace net

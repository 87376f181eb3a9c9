#include "net/rtc/host_key.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace net::rtc {

namespace {

constexpr std::string_view kUrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr std::size_t kKeyLength = 43;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Fingerprint sha256(const std::uint8_t* data, std::size_t size) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, size, data);
  Fingerprint out{};
  sha256_digest(&ctx, out.size(), out.data());
  return out;
}

// "AB:CD:...": exactly 32 hex pairs between colons.
std::optional<Fingerprint> parse_hex_pairs(std::string_view text) {
  if (text.size() != 32 * 3 - 1) return std::nullopt;
  Fingerprint out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = hex_value(text[3 * i]), lo = hex_value(text[3 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    if (i + 1 < out.size() && text[3 * i + 2] != ':') return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string encode_key(const Fingerprint& fingerprint) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (std::uint8_t byte : fingerprint) {
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kUrlAlphabet[(bits >> count) & 63];
    }
  }
  if (count > 0) out += kUrlAlphabet[(bits << (6 - count)) & 63];
  return out;
}

std::optional<Fingerprint> decode_key(std::string_view text) {
  if (text.size() != kKeyLength) return std::nullopt;
  Fingerprint out{};
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t at = 0;
  for (char c : text) {
    const auto value = kUrlAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out[at++] = static_cast<std::uint8_t>(bits >> count);
    }
  }
  // 43 symbols hold 258 bits: the last two must be zero.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return out;
}

std::optional<Fingerprint> sdp_fingerprint(std::string_view sdp) {
  std::optional<Fingerprint> found;
  std::size_t start = 0;
  while (start < sdp.size()) {
    std::size_t end = sdp.find('\n', start);
    if (end == std::string_view::npos) end = sdp.size();
    std::string_view line = sdp.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    constexpr std::string_view kPrefix = "a=fingerprint:";
    if (!line.starts_with(kPrefix)) continue;
    line.remove_prefix(kPrefix.size());
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    if (lower(line.substr(0, space)) != "sha-256") continue;
    const auto value = parse_hex_pairs(line.substr(space + 1));
    // Two SHA-256 fingerprints that differ: no single key to check.
    if (!value || (found && *found != *value)) return std::nullopt;
    found = value;
  }
  return found;
}

std::optional<Fingerprint> pem_fingerprint(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  const auto begin = pem.find(kBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  const auto body = begin + kBegin.size();
  const auto end = pem.find(kEnd, body);
  if (end == std::string_view::npos) return std::nullopt;
  std::string base64;
  for (char c : pem.substr(body, end - body)) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') base64 += c;
  }
  if (base64.empty()) return std::nullopt;
  std::vector<std::uint8_t> der(BASE64_DECODE_LENGTH(base64.size()));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t size = der.size();
  if (!base64_decode_update(&ctx, &size, der.data(), base64.size(), base64.data()) ||
      !base64_decode_final(&ctx) || size == 0) {
    return std::nullopt;
  }
  return sha256(der.data(), size);
}

std::string check_value(const Fingerprint& host, const Fingerprint& member) {
  constexpr std::string_view kLabel = "murgolax check";
  std::vector<std::uint8_t> input(kLabel.begin(), kLabel.end());
  input.insert(input.end(), host.begin(), host.end());
  input.insert(input.end(), member.begin(), member.end());
  const Fingerprint digest = sha256(input.data(), input.size());
  std::uint64_t n = 0;
  for (int i = 0; i < 8; ++i) n = (n << 8) | digest[static_cast<std::size_t>(i)];
  std::string out;
  for (int i = 0; i < 6; ++i) {
    if (i == 3) out += ' ';
    out += kCodeAlphabet[n % kCodeAlphabet.size()];
    n /= kCodeAlphabet.size();
  }
  return out;
}

std::optional<LinkFragment> parse_fragment(std::string_view fragment) {
  if (fragment.starts_with('#')) fragment.remove_prefix(1);
  LinkFragment out;
  bool have_code = false;
  while (!fragment.empty()) {
    auto amp = fragment.find('&');
    const std::string_view part = fragment.substr(0, amp);
    fragment = amp == std::string_view::npos ? std::string_view() : fragment.substr(amp + 1);
    const auto eq = part.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view name = part.substr(0, eq), value = part.substr(eq + 1);
    if ((name == "join" || name == "spectate") && !have_code) {
      out.spectate = name == "spectate";
      out.code = std::string(value);
      have_code = true;
    } else if (name == "key" && !out.key) {
      out.key = decode_key(value);
      if (!out.key) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!have_code || out.code.empty()) return std::nullopt;
  return out;
}

std::string fragment(bool spectate, std::string_view code, const Fingerprint& key) {
  return std::string(spectate ? "#spectate=" : "#join=") + std::string(code) +
         "&key=" + encode_key(key);
}

}  // namespace net::rtc

#include "net/lobby/room_key.h"

#include <algorithm>

#include "net/lobby/direct_offer.h"
#include "net/lobby/lobby_wire.h"

namespace net::lobby {

namespace {

constexpr std::string_view kBase64Url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kAttribute = "a=fingerprint:";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

}  // namespace

std::optional<Fingerprint> parse_hex_fingerprint(std::string_view text) {
  // 32 bytes: "XX" and 31 times ":XX".
  if (text.size() != 32 * 3 - 1) return std::nullopt;
  Fingerprint fingerprint{};
  for (std::size_t i = 0; i < fingerprint.size(); ++i) {
    const std::size_t at = 3 * i;
    if (i > 0 && text[at - 1] != ':') return std::nullopt;
    const int high = hex_digit(text[at]);
    const int low = hex_digit(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    fingerprint[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return fingerprint;
}

std::optional<Fingerprint> sdp_fingerprint(std::string_view sdp) {
  std::optional<Fingerprint> found;
  while (!sdp.empty()) {
    const std::size_t end = sdp.find('\n');
    std::string_view line = sdp.substr(0, end);
    sdp = end == std::string_view::npos ? std::string_view() : sdp.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with(kAttribute)) continue;
    line.remove_prefix(kAttribute.size());
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || !same_letters(line.substr(0, space), "sha-256"))
      return std::nullopt;
    const std::optional<Fingerprint> fingerprint = parse_hex_fingerprint(line.substr(space + 1));
    if (!fingerprint || (found && *found != *fingerprint)) return std::nullopt;
    found = fingerprint;
  }
  return found;
}

std::string key_of(const Fingerprint& fingerprint) {
  std::string key;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::uint8_t byte : fingerprint) {
    bits = (bits << 8) | byte;
    held += 8;
    while (held >= 6) {
      held -= 6;
      key += kBase64Url[(bits >> held) & 63U];
    }
  }
  if (held > 0) key += kBase64Url[(bits << (6 - held)) & 63U];
  return key;
}

std::optional<Fingerprint> parse_key(std::string_view key) {
  if (key.size() != kKeyLength) return std::nullopt;
  Fingerprint fingerprint{};
  std::uint32_t bits = 0;
  int held = 0;
  std::size_t out = 0;
  for (char c : key) {
    const std::size_t value = kBase64Url.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      fingerprint[out++] = static_cast<std::uint8_t>(bits >> held);
    }
  }
  // 43 symbols hold 258 bits: the last two must be zero, so that each
  // fingerprint has one key.
  if ((bits & ((1U << held) - 1)) != 0) return std::nullopt;
  return fingerprint;
}

std::vector<std::uint8_t> check_message(const Fingerprint& host, const Fingerprint& member) {
  constexpr std::string_view kPrefix = "murgolax check";
  std::vector<std::uint8_t> message(kPrefix.begin(), kPrefix.end());
  message.insert(message.end(), host.begin(), host.end());
  message.insert(message.end(), member.begin(), member.end());
  return message;
}

std::string check_value(const std::array<std::uint8_t, 32>& sha256_of_message) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | sha256_of_message[i];
  std::string check;
  for (std::size_t i = 0; i < kCheckLength; ++i) {
    if (i == kCheckLength / 2) check += ' ';
    check += kCodeAlphabet[value % kCodeAlphabet.size()];
    value /= kCodeAlphabet.size();
  }
  return check;
}

std::optional<RoomLink> parse_room_fragment(std::string_view fragment) {
  if (fragment.starts_with('#')) fragment.remove_prefix(1);
  RoomLink link;
  constexpr std::string_view kJoin = "join=";
  constexpr std::string_view kSpectate = "spectate=";
  if (fragment.starts_with(kJoin)) {
    fragment.remove_prefix(kJoin.size());
  } else if (fragment.starts_with(kSpectate)) {
    fragment.remove_prefix(kSpectate.size());
    link.spectate = true;
  } else {
    return std::nullopt;
  }
  const std::size_t amp = fragment.find('&');
  const std::optional<std::string> code = normalize_code(fragment.substr(0, amp));
  if (!code) return std::nullopt;
  link.code = *code;
  if (amp == std::string_view::npos) return link;
  constexpr std::string_view kKey = "key=";
  const std::string_view rest = fragment.substr(amp + 1);
  if (!rest.starts_with(kKey)) return std::nullopt;
  const std::size_t direct_at = rest.find('&');
  link.key = parse_key(rest.substr(kKey.size(), direct_at - kKey.size()));
  if (!link.key) return std::nullopt;
  if (direct_at == std::string_view::npos) return link;
  constexpr std::string_view kDirect = "direct=";
  const std::string_view direct = rest.substr(direct_at + 1);
  if (!direct.starts_with(kDirect)) return std::nullopt;
  link.direct = std::string(direct.substr(kDirect.size()));
  if (!direct_key_text(link.direct)) return std::nullopt;
  return link;
}

std::string link_with_key(std::string_view lobby_link, const Fingerprint& key,
                          std::string_view direct) {
  std::string link = std::string(lobby_link) + "&key=" + key_of(key);
  if (!direct.empty()) link += "&direct=" + std::string(direct);
  return link;
}

}  // namespace net::lobby

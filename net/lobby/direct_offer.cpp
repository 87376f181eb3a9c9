#include "net/lobby/direct_offer.h"

#include <cctype>
#include <charconv>

namespace net::lobby {

namespace {

// Four decimal numbers of 0 to 255 joined by dots, without leading zeros.
bool dotted_ipv4(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    const auto dot = text.find('.');
    if ((dot == std::string_view::npos) != (part == 3)) return false;
    const std::string_view digits = text.substr(0, dot);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.size() > 3 || error != std::errc() ||
        end != digits.data() + digits.size() || value > 255 ||
        (digits.size() > 1 && digits[0] == '0')) {
      return false;
    }
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return true;
}

std::optional<DirectAddress> parse_address(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = text.substr(0, colon), port = text.substr(colon + 1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (!dotted_ipv4(address) || port.empty() || port.size() > 5 || port[0] == '0' ||
      error != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::nullopt;
  }
  return DirectAddress{std::string(address), static_cast<std::uint16_t>(value)};
}

}  // namespace

std::optional<DirectOffer> parse_direct_offer(std::string_view text) {
  constexpr std::string_view kEnet = "enet=", kKey = "&key=";
  if (!text.starts_with(kEnet)) return std::nullopt;
  text.remove_prefix(kEnet.size());
  const auto key_at = text.find(kKey);
  if (key_at == std::string_view::npos) return std::nullopt;
  DirectOffer offer;
  std::string_view list = text.substr(0, key_at);
  for (;;) {
    const auto comma = list.find(',');
    const auto address = parse_address(list.substr(0, comma));
    if (!address || offer.addresses.size() == kMaxDirectAddresses) return std::nullopt;
    offer.addresses.push_back(*address);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  const std::string_view key = text.substr(key_at + kKey.size());
  if (!direct_key_text(key)) return std::nullopt;
  offer.key = std::string(key);
  return offer;
}

bool direct_key_text(std::string_view key) {
  if (key.empty() || key.size() > kMaxDirectKey) return false;
  for (char c : key) {
    if (!std::isdigit(static_cast<unsigned char>(c)) &&
        !std::isupper(static_cast<unsigned char>(c)) && c != '-') {
      return false;
    }
  }
  return true;
}

std::string encode_direct_offer(const DirectOffer& offer) {
  std::string text = "enet=";
  for (const DirectAddress& a : offer.addresses) {
    if (text.size() > 5) text += ',';
    text += a.address + ":" + std::to_string(a.port);
  }
  return text + "&key=" + offer.key;
}

}  // namespace net::lobby

#include "net/rtc/certificate.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <vector>

namespace net::rtc {

namespace {

lobby::Fingerprint sha256(const std::uint8_t* data, std::size_t size) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, size, data);
  lobby::Fingerprint out{};
  sha256_digest(&ctx, out.size(), out.data());
  return out;
}

}  // namespace

std::optional<lobby::Fingerprint> pem_fingerprint(std::string_view pem) {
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

std::string check_of(const lobby::Fingerprint& host, const lobby::Fingerprint& member) {
  const std::vector<std::uint8_t> message = lobby::check_message(host, member);
  return lobby::check_value(sha256(message.data(), message.size()));
}

}  // namespace net::rtc

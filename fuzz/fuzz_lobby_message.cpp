// Any text a lobby connection may carry, either way: the parsers refuse it
// with one short line, or return a message that encodes to JSON they read
// back as the same message. The same text as a hello's direct offer is
// refused or reads back the same.
#include <cstdlib>
#include <string_view>
#include <variant>

#include "net/lobby/direct_offer.h"
#include "net/lobby/lobby_wire.h"

namespace {

namespace wire = net::lobby;

void check_refusal(const wire::Refusal& refusal) {
  if (refusal.reason.empty() || refusal.reason.size() > wire::kMaxText ||
      refusal.reason.find('\n') != std::string::npos) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto member = wire::parse_member_message(text);
  if (auto* refusal = std::get_if<wire::Refusal>(&member)) {
    check_refusal(*refusal);
  } else {
    const auto& message = std::get<wire::MemberMessage>(member);
    auto again = wire::parse_member_message(wire::encode_member_message(message));
    if (!std::holds_alternative<wire::MemberMessage>(again) ||
        std::get<wire::MemberMessage>(again) != message) {
      std::abort();
    }
  }
  auto lobby = wire::parse_lobby_message(text);
  if (auto* refusal = std::get_if<wire::Refusal>(&lobby)) {
    check_refusal(*refusal);
  } else {
    const auto& message = std::get<wire::LobbyMessage>(lobby);
    auto again = wire::parse_lobby_message(wire::encode_lobby_message(message));
    if (!std::holds_alternative<wire::LobbyMessage>(again) ||
        std::get<wire::LobbyMessage>(again) != message) {
      std::abort();
    }
  }
  if (const auto offer = wire::parse_direct_offer(text)) {
    if (wire::parse_direct_offer(wire::encode_direct_offer(*offer)) != offer) std::abort();
  }
  return 0;
}

#include "lobby/lobby_context.h"

#include <utility>

namespace lobby {

std::optional<ConnectionSlot> ConnectionSlot::take(LobbyContext& context, std::string address) {
  if (context.connections >= context.max_connections) return std::nullopt;
  auto found = context.per_address.find(address);
  if (found != context.per_address.end() && found->second >= context.max_per_address) {
    return std::nullopt;
  }
  return ConnectionSlot(context, std::move(address));
}

ConnectionSlot::ConnectionSlot(LobbyContext& context, std::string address)
    : context_(&context), address_(std::move(address)) {
  ++context_->connections;
  ++context_->per_address[address_];
}

ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept
    : context_(std::exchange(other.context_, nullptr)), address_(std::move(other.address_)) {}

ConnectionSlot::~ConnectionSlot() {
  if (context_ == nullptr) return;
  --context_->connections;
  auto found = context_->per_address.find(address_);
  if (found != context_->per_address.end() && --found->second == 0)
    context_->per_address.erase(found);
}

}  // namespace lobby

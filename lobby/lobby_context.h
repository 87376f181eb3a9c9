#pragma once
// What every connection of one lobby instance shares: the store of rooms,
// the ICE servers to hand out, the page's directory, and the count of
// connections per address.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "lobby/ice_servers.h"
#include "lobby/room_store.h"

namespace lobby {

class MemberWatch;

struct LobbyContext {
  RoomStore* store = nullptr;
  MemberWatch* watch = nullptr;  // none: members are never timed out
  IceConfig ice;
  std::optional<std::string> url;   // the public address, ending in '/'
  std::optional<std::string> page;  // the page's directory
  int max_connections = 20000;
  int max_per_address = 64;
  int connections = 0;
  std::unordered_map<std::string, int> per_address;
};

// One connection's place in the counts, from its acceptance to its end,
// whichever object (the HTTP reader, then the WebSocket) holds it.
class ConnectionSlot {
 public:
  // An empty slot when the address is over its limits.
  static std::optional<ConnectionSlot> take(LobbyContext& context, std::string address);
  ConnectionSlot(ConnectionSlot&& other) noexcept;
  ConnectionSlot& operator=(ConnectionSlot&&) = delete;
  ~ConnectionSlot();
  const std::string& address() const { return address_; }

 private:
  ConnectionSlot(LobbyContext& context, std::string address);
  LobbyContext* context_;
  std::string address_;
};

}  // namespace lobby

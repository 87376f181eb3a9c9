#include "net/net_keys.h"

#include "contract/controls.h"

namespace net {

contract::KeyString as_player_key(Player player, const contract::KeyString& key) {
  return contract::as_player_key(player == Player::One ? 0 : 1, key);
}

void PlayerSink::deliver(const contract::KeyEvent& event) {
  ++delivered_;
  if (event.kind != contract::KeyEvent::Kind::Key) {
    sink_.deliver(event);
    return;
  }
  sink_.deliver(contract::KeyEvent{event.kind, as_player_key(player_, event.key)});
}

}  // namespace net

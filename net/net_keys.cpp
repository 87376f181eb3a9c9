/*
 * Rewrites key events as one player's battle keys on their way to a sink.
 */
#include "net/net_keys.h"

#include "contract/controls.h"

namespace platform::net {

KeyString as_player_key(Player player, const KeyString& key) {
  return platform::as_player_key(player == Player::One ? 0 : 1, key);
}

void PlayerSink::deliver(const KeyEvent& event) {
  // Events of other kinds count too, so they also end NetHost::wait_until.
  ++delivered_;
  if (event.kind != KeyEvent::Kind::Key) {
    sink_.deliver(event);
    return;
  }
  sink_.deliver(KeyEvent{event.kind, as_player_key(player_, event.key)});
}

}  // namespace platform::net

#include "net/net_keys.h"

namespace platform::net {

KeyString as_player_key(Player player, const KeyString& key) {
  if (key.size() != 1) return key;
  const char c = key[0];
  if (player == Player::One) {
    if (c == '4') return ",";
    if (c == '6') return ".";
    if (c == '0') return " ";
  } else {
    if (c == ',' || c == '<') return "4";
    if (c == '.' || c == '>') return "6";
    if (c == ' ') return "0";
  }
  return key;
}

void PlayerSink::deliver(const KeyEvent& event) {
  ++delivered_;
  if (event.kind != KeyEvent::Kind::Key) {
    sink_.deliver(event);
    return;
  }
  sink_.deliver(KeyEvent{event.kind, as_player_key(player_, event.key)});
}

}  // namespace platform::net

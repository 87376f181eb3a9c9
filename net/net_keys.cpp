#include "net/net_keys.h"

#include "contract/controls.h"

namespace net {

void PlayerSink::deliver(const contract::KeyEvent& event) {
  ++delivered_;
  if (event.kind != contract::KeyEvent::Kind::Key) {
    sink_.deliver(event);
    return;
  }
  sink_.deliver(contract::KeyEvent{event.kind, contract::as_player_key(player_, event.key)});
}

}  // namespace net

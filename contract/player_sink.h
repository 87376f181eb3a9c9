#pragma once
// Keys made one player's. Where each side drives its own tank (online play,
// a person against the computer) a person may use either set of battle
// keys: the other player's keys become their own on the way in.

#include <optional>

#include "contract/controls.h"
#include "contract/key_event.h"

namespace contract {

// Passes events on to `sink` with their keystrokes made `player`'s
// (as_player_key); with no player, as they are. Other events (a lock key's
// key string included) pass unchanged.
class PlayerSink final : public InputSink {
 public:
  PlayerSink(InputSink& sink, std::optional<Player> player) : sink_(sink), player_(player) {}

  void deliver(const KeyEvent& event) override {
    ++delivered_;
    if (event.kind != KeyEvent::Kind::Key || !player_) {
      sink_.deliver(event);
      return;
    }
    sink_.deliver(KeyEvent{event.kind, as_player_key(*player_, event.key)});
  }
  // How many events have passed.
  int delivered() const { return delivered_; }

 private:
  InputSink& sink_;
  std::optional<Player> player_;
  int delivered_ = 0;
};

}  // namespace contract

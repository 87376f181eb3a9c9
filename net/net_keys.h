#pragma once
// Online each player drives their own tank with either set of battle keys:
// the host is player 1 (the top tank), the guest player 2 (the bottom one).

#include "contract/key_event.h"

namespace net {

enum class Player { One, Two };

// `key` as the battle key of `player` (contract::as_player_key in
// contract/controls.h): the other player's battle keys become this player's.
contract::KeyString as_player_key(Player player, const contract::KeyString& key);

// Passes events on to `sink` with their keys made `player`'s.
class PlayerSink final : public contract::InputSink {
 public:
  PlayerSink(contract::InputSink& sink, Player player) : sink_(sink), player_(player) {}
  void deliver(const contract::KeyEvent& event) override;
  int delivered() const { return delivered_; }

 private:
  contract::InputSink& sink_;
  Player player_;
  int delivered_ = 0;
};

}  // namespace net

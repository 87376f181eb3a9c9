#pragma once
// Online each player drives their own tank with either set of battle keys:
// the host is player 1 (the top tank), the guest player 2 (the bottom one).

#include "contract/controls.h"
#include "contract/key_event.h"

namespace net {

// Passes events on to `sink` with their keys made `player`'s
// (contract::as_player_key).
class PlayerSink final : public contract::InputSink {
 public:
  PlayerSink(contract::InputSink& sink, contract::Player player) : sink_(sink), player_(player) {}
  void deliver(const contract::KeyEvent& event) override;
  int delivered() const { return delivered_; }

 private:
  contract::InputSink& sink_;
  contract::Player player_;
  int delivered_ = 0;
};

}  // namespace net

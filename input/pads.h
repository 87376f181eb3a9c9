#pragma once
// Gamepads as the players hold them, whichever backend reads them: which
// player each pad drives and what its controls give.
//
// The first pad connected drives player 1 (the top tank), the second player
// 2; a pad connected later takes a free player, and a pad taken away frees
// its player for the longest-connected pad without one.
//
// One fixed mapping, whatever screen runs (kPadBindings in
// contract/controls.h): the D-pad, the left stick, the south button and the
// right trigger hold the player's battle keys, repeated for each player on
// their own (KeyRepeat); the other buttons give one keystroke per press.
// The stick and the trigger switch with the table's hysteresis.
//
// Pure: a backend names each pad by a number of its own and hands over what
// its controls did, with times on the platform's clock.

#include <optional>
#include <vector>

#include "contract/controls.h"
#include "contract/key_event.h"
#include "input/key_repeat.h"

namespace input {

class Pads {
 public:
  // `repeats` is shared with the keyboard and outlives the pads.
  explicit Pads(KeyRepeat& repeats) : repeats_(repeats) {}

  // Pad `id` came; a pad known already is left as it is. Returns the
  // player it drives, if any.
  std::optional<contract::Player> connect(int id);
  // Pad `id` went at `t`: its held controls go up. Returns the pad that
  // took its player, if one did.
  std::optional<int> disconnect(int id, contract::Nanos t);
  bool connected(int id) const;
  std::optional<contract::Player> player_of(int id) const;
  bool empty() const { return pads_.empty(); }

  // A control of pad `id` went down or up at `t`: appends the keystrokes it
  // gives to `out`. Controls of a pad without a player give none.
  void control(int id, contract::PadControl control, bool down, contract::Nanos t,
               std::vector<contract::KeyEvent>& out);
  // The left stick's sideways travel, -32768..32767 (negative: left).
  void stick(int id, int value, contract::Nanos t, std::vector<contract::KeyEvent>& out);
  // The right trigger's travel, 0..32767.
  void trigger(int id, int value, contract::Nanos t, std::vector<contract::KeyEvent>& out);

 private:
  struct Pad {
    int id;
    std::optional<contract::Player> player;
    int stick = 0;  // -1 left, 0 centre, 1 right
    bool trigger = false;
  };
  Pad* find(int id);
  // The pad's control in the repeat model: below every keyboard source.
  static int source(int id, contract::PadControl control);

  KeyRepeat& repeats_;
  std::vector<Pad> pads_;  // in order of connection
};

}  // namespace input

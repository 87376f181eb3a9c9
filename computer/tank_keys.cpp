/*
 * Turns a side into the contract's player number and lets the battle key table there pick or
 * translate the key.
 */
#include "computer/tank_keys.h"

#include "contract/controls.h"

namespace computer {

namespace {

int player_of(Side side) {
  return side == Side::Top ? 0 : 1;
}

}  // namespace

platform::KeyString key_for(Side side, Action action) {
  using platform::TankAction;
  if (action == Action::None) return "";
  // Whatever is neither Left nor Right becomes Fire, so None has to return before this.
  const TankAction tank = action == Action::Left    ? TankAction::Left
                          : action == Action::Right ? TankAction::Right
                                                    : TankAction::Fire;
  return platform::KeyString(platform::player_key(player_of(side), tank));
}

platform::KeyString as_side_key(Side side, const platform::KeyString& key) {
  return platform::as_player_key(player_of(side), key);
}

}  // namespace computer

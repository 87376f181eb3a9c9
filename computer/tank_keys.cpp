#include "computer/tank_keys.h"

#include "contract/controls.h"

namespace computer {

namespace {

int player_of(Side side) {
  return side == Side::Top ? 0 : 1;
}

}  // namespace

contract::KeyString key_for(Side side, Action action) {
  using contract::TankAction;
  if (action == Action::None) return "";
  const TankAction tank = action == Action::Left    ? TankAction::Left
                          : action == Action::Right ? TankAction::Right
                                                    : TankAction::Fire;
  return contract::KeyString(contract::player_key(player_of(side), tank));
}

contract::KeyString as_side_key(Side side, const contract::KeyString& key) {
  return contract::as_player_key(player_of(side), key);
}

}  // namespace computer

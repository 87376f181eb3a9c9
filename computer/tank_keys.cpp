#include "computer/tank_keys.h"

#include "contract/controls.h"

namespace computer {

contract::KeyString key_for(contract::Player player, Action action) {
  using contract::TankAction;
  if (action == Action::None) return "";
  const TankAction tank = action == Action::Left    ? TankAction::Left
                          : action == Action::Right ? TankAction::Right
                                                    : TankAction::Fire;
  return contract::KeyString(contract::player_key(player, tank));
}

}  // namespace computer

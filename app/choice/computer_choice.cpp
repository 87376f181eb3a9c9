#include "app/choice/computer_choice.h"

namespace app {

computer::Players ComputerChoice::players(std::uint64_t seed_otherwise) const {
  computer::Players players;
  players.seed = seed.value_or(seed_otherwise);
  players.keys_in_demo = keys_in_demo;
  if (demo) {
    players.top = demo->first;
    players.bottom = demo->second;
  } else if (versus) {
    (side == contract::Player::One ? players.top : players.bottom) = versus;
  }
  return players;
}

std::string ComputerChoice::description() const {
  const auto computer = [](computer::Level level) {
    return std::string("the computer (") + computer::level_name(level) + ")";
  };
  if (demo) return computer(demo->first) + " against " + computer(demo->second);
  if (!versus) return "two players";
  if (side == contract::Player::One) return computer(*versus) + " against you";
  return "you against " + computer(*versus);
}

ComputerChoice choose_tanks(std::optional<computer::Level> top,
                            std::optional<computer::Level> bottom) {
  ComputerChoice choice;
  if (top && bottom) {
    choice.demo = std::pair{*top, *bottom};
  } else if (top) {
    choice.versus = top;
    choice.side = contract::Player::One;
  } else {
    choice.versus = bottom;
  }
  return choice;
}

}  // namespace app

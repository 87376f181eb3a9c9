#pragma once
// Who the computer plays, however it was chosen: the game's and the replay
// tool's --computer, --computer-side, --demo and --seed, or the page's
// choice of a person or a level for each tank. All of them become the
// computer's players through this one type, by the same rules.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "computer/computer_platform.h"
#include "computer/level.h"
#include "contract/controls.h"

namespace app {

struct ComputerChoice {
  std::optional<computer::Level> versus;  // it plays one tank against a person
  std::optional<contract::Player> side;   // which one (by default player 2's, the bottom)
  std::optional<std::pair<computer::Level, computer::Level>> demo;  // both: top, bottom
  std::optional<std::uint64_t> seed;
  // What a key typed in a demo does: a page's own control ends its demo.
  computer::KeysInDemo keys_in_demo = computer::KeysInDemo::EndIt;
  bool operator==(const ComputerChoice&) const = default;

  bool plays() const { return versus.has_value() || demo.has_value(); }
  // The tanks it plays; `seed` unless one was chosen.
  computer::Players players(std::uint64_t seed_otherwise) const;
  // For the window's title: "you against the computer (hard)" and so on.
  std::string description() const;
};

// The choice of each tank's player: a person (nothing) or the computer at a
// level.
ComputerChoice choose_tanks(std::optional<computer::Level> top,
                            std::optional<computer::Level> bottom);

}  // namespace app

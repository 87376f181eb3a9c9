#pragma once
// The words of the computer's options, for both programs: a level, a side,
// the two levels of a demo and a seed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/command_line.h"
#include "computer/computer_platform.h"
#include "computer/level.h"
#include "computer/tank_keys.h"

namespace app {

// What the game's command line asks of the computer.
struct ComputerChoice {
  std::optional<computer::Level> versus;  // --computer: it plays one tank against the human
  std::optional<contract::Player> side;   // --computer-side: which one (default the bottom)
  std::optional<std::pair<computer::Level, computer::Level>> demo;  // --demo TOP,BOTTOM
  std::optional<std::uint64_t> seed;                                // --seed
  bool operator==(const ComputerChoice&) const = default;

  bool plays() const { return versus.has_value() || demo.has_value(); }
  // The tanks it plays; `seed` unless one was given.
  computer::Players players(std::uint64_t seed_otherwise) const;
  // For the window's title: "you against the computer (hard)" and so on.
  std::string description() const;
};

inline constexpr const char* kDefaultLevel = "normal";
inline constexpr const char* kDefaultDemo = "hard,normal";

// The option values, for both programs' tables: each stores what `text`
// says and returns "", or returns what is wrong with it.
// easy, normal or hard.
cli::Problem take_level(std::optional<computer::Level>& level, std::string_view text);
// "top" or "bottom".
cli::Problem take_side(std::optional<contract::Player>& side, std::string_view text);
// Two levels, TOP,BOTTOM.
cli::Problem take_demo(std::optional<std::pair<computer::Level, computer::Level>>& levels,
                       std::string_view text);
// Decimal digits, 0 to 2^64 - 1.
cli::Problem take_seed(std::optional<std::uint64_t>& seed, std::string_view text);

}  // namespace app

#pragma once
// The computer's options, alike in both programs' tables: --computer[=LEVEL],
// --computer-side SIDE, --demo[=TOP,BOTTOM] and --seed N, their values and
// the rules between them. A program's options hold a ComputerChoice named
// `computer`; each program words the help of a row for what it does.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "app/choice/computer_choice.h"
#include "cli/command_line.h"
#include "computer/level.h"

namespace app {

inline constexpr const char* kDefaultLevel = "normal";
inline constexpr const char* kDefaultDemo = "hard,normal";

// The option values: each stores what `text` says and returns "", or
// returns what is wrong with it.
// easy, normal or hard.
cli::Problem take_level(std::optional<computer::Level>& level, std::string_view text);
// "top" or "bottom".
cli::Problem take_side(std::optional<contract::Player>& side, std::string_view text);
// Two levels, TOP,BOTTOM.
cli::Problem take_demo(std::optional<std::pair<computer::Level, computer::Level>>& levels,
                       std::string_view text);
// Decimal digits, 0 to 2^64 - 1.
cli::Problem take_seed(std::optional<std::uint64_t>& seed, std::string_view text);

// The rules between the computer's options: "" when they hold.
cli::Problem check_computer(const ComputerChoice& choice);

template <class Options>
constexpr cli::OptionRow<Options> computer_row(const char* help, const char* section = nullptr) {
  return {"computer",
          cli::Value::Optional,
          "LEVEL",
          help,
          [](Options& o, const char* value) {
            return take_level(o.computer.versus, value != nullptr ? value : kDefaultLevel);
          },
          section};
}

template <class Options>
constexpr cli::OptionRow<Options> computer_side_row(const char* help) {
  return {"computer-side", cli::Value::Required, "SIDE", help,
          [](Options& o, const char* value) { return take_side(o.computer.side, value); }};
}

template <class Options>
constexpr cli::OptionRow<Options> demo_row(const char* help) {
  return {"demo", cli::Value::Optional, "TOP,BOTTOM", help, [](Options& o, const char* value) {
            return take_demo(o.computer.demo, value != nullptr ? value : kDefaultDemo);
          }};
}

template <class Options>
constexpr cli::OptionRow<Options> seed_row(const char* help) {
  return {"seed", cli::Value::Required, "N", help,
          [](Options& o, const char* value) { return take_seed(o.computer.seed, value); }};
}

}  // namespace app

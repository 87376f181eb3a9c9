#include "app/computer_options.h"

namespace app {

namespace {

// parse_whole would not do: its long long ends at 2^63 - 1. The largest seed has 20 digits, so
// longer texts are refused, leading zeros included.
std::optional<std::uint64_t> parse_seed(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap. With 1844674407370955161 read so far, a
    // final 5 gives a limit of the same number and passes; a 6 lowers the limit to ...160 and is
    // refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<contract::Player> parse_side(std::string_view text) {
  if (text == "top") return contract::Player::One;
  if (text == "bottom") return contract::Player::Two;
  return std::nullopt;
}

// Splits at the first comma; all that follows it goes to parse_level as the bottom tank's level.
std::optional<std::pair<computer::Level, computer::Level>> parse_demo(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto top = computer::parse_level(text.substr(0, comma));
  const auto bottom = computer::parse_level(text.substr(comma + 1));
  if (!top || !bottom) return std::nullopt;
  return std::pair{*top, *bottom};
}

}  // namespace

cli::Problem take_level(std::optional<computer::Level>& level, std::string_view text) {
  level = computer::parse_level(text);
  if (level) return {};
  return "takes easy, normal or hard, not " + cli::shown(text);
}

cli::Problem take_side(std::optional<contract::Player>& side, std::string_view text) {
  side = parse_side(text);
  if (side) return {};
  return "takes top or bottom, not " + cli::shown(text);
}

cli::Problem take_demo(std::optional<std::pair<computer::Level, computer::Level>>& levels,
                       std::string_view text) {
  levels = parse_demo(text);
  if (levels) return {};
  return "takes two levels TOP,BOTTOM (easy, normal, hard), not " + cli::shown(text);
}

cli::Problem take_seed(std::optional<std::uint64_t>& seed, std::string_view text) {
  seed = parse_seed(text);
  if (seed) return {};
  return "takes a number 0..18446744073709551615, not " + cli::shown(text);
}

cli::Problem check_computer(const ComputerChoice& choice) {
  if (choice.versus && choice.demo) return cli::exclude({"--computer", "--demo"});
  if (choice.side && !choice.versus) return cli::needs("--computer-side", {"--computer"});
  if (choice.seed && !choice.plays()) return cli::needs("--seed", {"--computer", "--demo"});
  return {};
}

}  // namespace app

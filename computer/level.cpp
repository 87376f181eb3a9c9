#include "computer/level.h"

#include <chrono>
#include <iterator>

namespace computer {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds ms(int n) {
  return milliseconds(n);
}

// The levels, in the order of Level. The columns are Profile's: reaction
// and its spread; the gap between steps and its spread; the chord's least
// and longest gap; the chances of misjudging the reach and forgetting a
// barrier; whether it anticipates, and how far; whether it keeps time; how
// long it stands still.
// clang-format off
constexpr Profile kProfiles[] = {
    {ms(280), ms(100), ms(150), 0.45, ms(60), ms(140), 0.20, 0.15, false, 0, false, ms(1400), ms(2800)},  // easy
    {ms(210), ms(70),  ms(110), 0.40, ms(25), ms(60),   0.10, 0.05, true,  4, false, ms(1000), ms(2400)},  // normal
    {ms(140), ms(40),  ms(75),  0.40, ms(0),  ms(15),   0.02, 0.0,  true,  6, true,  ms(800),  ms(2000)},  // hard
};
// clang-format on
static_assert(std::size(kProfiles) == static_cast<std::size_t>(Level::Hard) + 1);

}  // namespace

const Profile& profile(Level level) {
  return kProfiles[static_cast<int>(level)];
}

std::optional<Level> parse_level(std::string_view text) {
  if (text == "easy") return Level::Easy;
  if (text == "normal") return Level::Normal;
  if (text == "hard") return Level::Hard;
  return std::nullopt;
}

const char* level_name(Level level) {
  switch (level) {
    case Level::Easy: return "easy";
    case Level::Normal: return "normal";
    case Level::Hard: return "hard";
  }
  return "normal";
}

}  // namespace computer

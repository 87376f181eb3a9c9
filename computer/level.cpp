#include "computer/level.h"

#include <chrono>
#include <iterator>

namespace computer {

namespace {

using std::chrono::milliseconds;

using Back = Profile::StepsBack;

constexpr milliseconds ms(int n) {
  return milliseconds(n);
}

// The levels, in the order of Level. The columns are Profile's: reaction
// and its spread; the gap between steps and its spread; the chord's least
// and longest gap, whether its keys go in together and whether it steps back after the shot;
// the chances of misjudging the reach and forgetting a barrier; whether it anticipates, and how
// far; whether it keeps time; its opening; how long it stands still.
// clang-format off
constexpr Profile kProfiles[] = {
    {ms(225), ms(100), ms(135), 0.45, ms(50), ms(130), false, Back::Never,       0.20, 0.15, false, 0, false, ms(0), ms(1400), ms(2800)},  // easy
    {ms(200), ms(60),  ms(100), 0.40, ms(20), ms(50),  true,  Back::WhenCrowded, 0.08, 0.04, true,  8, false, ms(100), ms(1000), ms(2400)},  // normal
    {ms(140), ms(40),  ms(75),  0.40, ms(0),  ms(15),  true,  Back::Always,      0.02, 0.0,  true,  10, true,  ms(250), ms(800),  ms(2000)},  // hard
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

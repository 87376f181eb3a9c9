#include "computer/level.h"

#include <chrono>
#include <iterator>

namespace computer {

namespace {

using std::chrono::milliseconds;

// At most 30 keys a second, the rate a held key repeats at: the game reads
// one key from one queue for both tanks, so a faster tank would take the
// other player's reads.
constexpr contract::Nanos kFastestGap{33'333'334};

constexpr milliseconds ms(int n) {
  return milliseconds(n);
}

// The levels and the yardsticks, in the order of Level. The columns are
// Profile's: how it plays; reaction and its jitter; the least gap between
// keys; the chances of misjudging the reach and forgetting a barrier;
// whether it dodges and anticipates; the chance of firing early; whether it
// waits; whether it expects a rush at a new field.
// clang-format off
constexpr Profile kProfiles[] = {
    {Play::Thinking, ms(450), ms(150), ms(80),      0.35, 0.30, true,  true,  1.0, true,  false},  // easy
    {Play::Thinking, ms(250), ms(80),  ms(60),      0.10, 0.08, true,  true,  1.0, true,  true},   // normal
    {Play::Thinking, ms(130), ms(40),  ms(45),      0.0,  0.0,  true,  true,  1.0, true,  true},   // hard
    {Play::Random,   ms(0),   ms(0),   kFastestGap, 0.0,  0.0,  false, false, 0.0, false, false},  // random
    {Play::Walking,  ms(250), ms(80),  kFastestGap, 0.0,  0.0,  false, false, 0.0, false, false},  // walker
};
// clang-format on
static_assert(std::size(kProfiles) == static_cast<std::size_t>(Level::Walker) + 1);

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
    case Level::Random: return "random";
    case Level::Walker: return "walker";
  }
  return "normal";
}

}  // namespace computer

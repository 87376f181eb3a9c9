#pragma once
// How well the computer plays: the limits of a person at each level.

#include <optional>
#include <string_view>

#include "contract/platform.h"

namespace computer {

enum class Level {
  Easy,
  Normal,
  Hard,
  // Yardsticks for the benchmark, never offered to players: one that presses
  // battle keys at random, one that walks to the other tank and fires with no
  // thought of the barriers.
  Random,
  Walker,
};

// How a player picks its keys.
enum class Play {
  Thinking,  // by the rules: fires when its beam would hit, else walks to where it would
  Walking,   // to the other tank's column and fires there, barriers or not
  Random,    // any battle key, at random
};

struct Profile {
  Play play;
  // The least time from a change on the screen to the first key that answers
  // it, and how much longer it takes at most, at random.
  contract::Nanos reaction;
  contract::Nanos jitter;
  contract::Nanos key_gap;  // the least time between two keys of one tank
  double misjudge;          // chance of firing from one step too far away
  double forget_barrier;    // chance of firing into a barrier that covers its own column
  bool dodges;              // steps out of reach of a tank that can fire at it
  bool anticipates;         // expects a tank that keeps moving one way to go on moving
  // Chance of firing from one step off (three at a tank moving to and fro),
  // in case the other tank came closer.
  double fire_early;
  bool waits;  // lets a moving tank come instead of chasing it
  // At a new field, expects the other tank to set off straight at it as
  // soon as it has seen the field, as fast as keys go.
  bool expects_rush;
};

const Profile& profile(Level level);

// "easy", "normal", "hard" (the levels a player may choose).
std::optional<Level> parse_level(std::string_view text);
const char* level_name(Level level);

}  // namespace computer

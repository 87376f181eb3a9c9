#pragma once
// How well the computer plays: the limits of a person at each level.

#include <optional>
#include <string_view>

#include "contract/platform.h"

namespace computer {

enum class Level { Easy, Normal, Hard };

struct Profile {
  // The time from a change on the screen to when the player has taken it
  // in, at least, and how much longer it takes at most, at random.
  contract::Nanos reaction;
  contract::Nanos reaction_spread;
  // The time between two steps of a walk: about `step_gap`, from
  // (1 - step_spread) to (1 + step_spread) times it, at random.
  contract::Nanos step_gap;
  double step_spread;
  // From a step into the other tank's reach to the shot that goes with it,
  // the second finger after the first.
  contract::Nanos chord_least;
  contract::Nanos chord_most;
  // Whether those keys reach the keyboard as one movement, both at the
  // second finger's time, with nothing of the other player's between.
  bool together;
  // Whether, stepping into the reach of a tank that can hit back, it steps
  // out again at once after the shot, in the same movement, so that a shot
  // that missed leaves it nowhere the other tank can hit: never, only when
  // the key queue is crowded (its keys read long after it pressed them), or
  // always.
  enum class StepsBack { Never, WhenCrowded, Always } steps_back;
  // The chance of firing at a tank one step too far away, taking it to be
  // in reach, and of firing from under a barrier, forgetting it.
  double misjudge;
  double forget_barrier;
  // Expects a tank that walks one way to go on walking at its pace, for up
  // to `lead` steps past where it was seen.
  bool anticipates;
  int lead;
  // Learns the rhythm of a tank that fires again and again, and steps into
  // its reach just after one of its shots rather than at any moment.
  bool keeps_time;
  // At a new field, how long after taking it in it waits to see whether the
  // other tank sets off, before it walks.
  contract::Nanos opening;
  // The longest it stands still, at random between these, when nothing
  // calls for a key: then it moves, to draw the other tank out.
  contract::Nanos restless_least;
  contract::Nanos restless_most;
};

const Profile& profile(Level level);

// "easy", "normal", "hard".
std::optional<Level> parse_level(std::string_view text);
const char* level_name(Level level);

}  // namespace computer

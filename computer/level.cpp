#include "computer/level.h"

#include <chrono>

namespace computer {

namespace {

using std::chrono::milliseconds;

// At most 30 keys a second, the rate a held key repeats at: the game reads
// one key from one queue for both tanks, so a faster tank would take the
// other player's reads.
constexpr platform::Nanos kFastestGap{33'333'334};

constexpr Profile kEasy{.play = Play::Thinking,
                        .reaction = milliseconds(450),
                        .jitter = milliseconds(150),
                        .key_gap = milliseconds(80),
                        .misjudge = 0.35,
                        .forget_barrier = 0.30,
                        .dodges = true,
                        .anticipates = true,
                        .fire_early = 1.0,
                        .waits = true};
constexpr Profile kNormal{.play = Play::Thinking,
                          .reaction = milliseconds(250),
                          .jitter = milliseconds(80),
                          .key_gap = milliseconds(60),
                          .misjudge = 0.10,
                          .forget_barrier = 0.08,
                          .dodges = true,
                          .anticipates = true,
                          .fire_early = 1.0,
                          .waits = true};
constexpr Profile kHard{.play = Play::Thinking,
                        .reaction = milliseconds(150),
                        .jitter = milliseconds(40),
                        .key_gap = milliseconds(45),
                        .misjudge = 0.0,
                        .forget_barrier = 0.0,
                        .dodges = true,
                        .anticipates = true,
                        .fire_early = 1.0,
                        .waits = true};
constexpr Profile kRandom{.play = Play::Random,
                          .reaction = milliseconds(0),
                          .jitter = milliseconds(0),
                          .key_gap = kFastestGap,
                          .misjudge = 0.0,
                          .forget_barrier = 0.0,
                          .dodges = false,
                          .anticipates = false,
                          .fire_early = 0.0,
                          .waits = false};
constexpr Profile kWalker{.play = Play::Walking,
                          .reaction = milliseconds(250),
                          .jitter = milliseconds(80),
                          .key_gap = kFastestGap,
                          .misjudge = 0.0,
                          .forget_barrier = 0.0,
                          .dodges = false,
                          .anticipates = false,
                          .fire_early = 0.0,
                          .waits = false};

}  // namespace

const Profile& profile(Level level) {
  switch (level) {
    case Level::Easy: return kEasy;
    case Level::Normal: return kNormal;
    case Level::Hard: return kHard;
    case Level::Random: return kRandom;
    case Level::Walker: return kWalker;
  }
  return kNormal;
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

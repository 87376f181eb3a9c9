#pragma once
// What a player sees on the screen: whether a battle is on, where the two
// tanks stand and which columns the grey barriers cover, and whether the
// status line shows the armour or a message that waits for a key.
//
// It works on colour numbers alone. On the brown field a tank, put with
// exclusive-or, shows as a 41-pixel run of dark grey and black; the grey of
// the barriers is the only grey between the tanks' rows. Beams are drawn and
// taken away within a shot, so a screen handed over at a key read shows
// none.

#include <array>
#include <cstdint>
#include <vector>

#include "contract/platform.h"

namespace computer {

enum class Scene {
  Other,    // nothing a player of a battle acts on (instructions, quit screens...)
  Title,    // the title menu
  Battle,   // a battle in play
  Message,  // a battlefield with a message on the status line: round over, final result, quit
            // prompt
};

struct Barrier {
  int centre_x = 0;
  int centre_y = 0;
  bool operator==(const Barrier&) const = default;
};

inline constexpr int kMostBarriers = 4;

struct Sight {
  Scene scene = Scene::Other;
  int top_x = -1;     // the left edge of player 1's tank (Battle and Message)
  int bottom_x = -1;  // the left edge of player 2's tank
  int barrier_count = 0;
  std::array<Barrier, kMostBarriers> barriers{};
  std::uint64_t status = 0;  // a hash of the status line while it shows a message, else 0

  bool operator==(const Sight&) const = default;
};

// Reads one screen from scratch.
Sight read_screen(contract::ScreenView screen);

// Reads screen after screen, and reads the barriers again only when the rows
// they lie in changed.
class Eye {
 public:
  const Sight& look(contract::ScreenView screen);
  const Sight& sight() const { return sight_; }

 private:
  std::vector<std::uint8_t> field_rows_;  // the barrier rows of the last battle screen
  Sight field_;                           // the barriers found in them
  Sight sight_;
};

}  // namespace computer

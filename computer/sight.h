#pragma once
// What a player sees on the screen: whether a battle is on, where the two
// tanks stand, which columns the grey barriers cover, the beams as they are
// drawn, and whether the status line shows the armour or a message that
// waits for a key.
//
// It works on colour numbers alone. On the brown field a tank, put with
// exclusive-or, shows as a 41-pixel run of dark grey and black; the grey of
// the barriers is the only grey between the tanks' rows. A beam is put, a
// block at a time, down (or up) the column of its tank's cannon and taken
// away again within the shot: it shows only in the pictures handed over at
// puts, and the eye sees it there, from its first block on, as a change of
// that column since the last key read.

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
  // The beams each tank (0 the top one, 1 the bottom one) has been seen to
  // fire since its field showed, and the tank whose beam shows now (-1:
  // none). Only an eye that sees the puts counts them.
  std::array<int, 2> shots{};
  int beam = -1;

  bool operator==(const Sight&) const = default;
};

// Reads one screen from scratch, as it shows at a key read.
Sight read_screen(contract::ScreenView screen);

// Reads screen after screen: at key reads and in delay loops the whole
// picture (the barriers again only when the rows they lie in changed), and
// at puts the beams. A put that leaves a tank off the screen (a move, or a
// new field being drawn) shows the picture of the last key read.
class Eye {
 public:
  const Sight& look(contract::Moment moment, contract::ScreenView screen);
  const Sight& sight() const { return sight_; }

 private:
  void read(contract::ScreenView screen);
  void look_at_put(contract::ScreenView screen);

  std::vector<std::uint8_t> field_rows_;  // the barrier rows of the last battle screen
  Sight field_;                           // the barriers found in them
  Sight sight_;
  // Of the last key read's picture: each tank's row and the column of its
  // cannon across the field, to tell a beam from the picture it is put on.
  std::array<std::vector<std::uint8_t>, 2> tank_rows_;
  std::array<std::vector<std::uint8_t>, 2> cannon_columns_;
};

}  // namespace computer

#pragma once
// The two round-win counters of a match, player 1's first. Double precision
// holding whole values 0 to 5. A match starts at the title menu; the battle
// reads the counters for its status line and the result screens update them.

namespace battle {

struct MatchRecord {
  double wins1 = 0;
  double wins2 = 0;
};

}  // namespace battle

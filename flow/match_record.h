#pragma once
// The two round-win counters of a match, player 1's first. Double precision
// holding whole values 0 to 5; the result screens update them in place.

namespace flow {

struct MatchRecord {
  double wins1 = 0;
  double wins2 = 0;
};

}  // namespace flow

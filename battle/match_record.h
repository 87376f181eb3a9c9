#pragma once
// The round wins of a match, one counter per player. A match starts at the
// title menu; the battle reads the counters for its status line and the
// result screens update them.

namespace battle {

struct PlayerScore {
  double wins = 0;  // double precision holding whole values 0 to 5
};

struct MatchRecord {
  PlayerScore player1;
  PlayerScore player2;
};

}  // namespace battle

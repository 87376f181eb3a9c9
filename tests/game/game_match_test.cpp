// Whole matches: rounds won by hits, the round and match results on row 23,
// quitting part-way and playing again.
#include <gtest/gtest.h>

#include "tests/game/game_session.h"

namespace {

using test_support::KeyString;
using test_support::read_text;
using test_support::ScreenId;
using test_support::Session;

// Brings both tanks to one column and fires from `shooter`'s tank, trying
// columns from the middle outwards: after a shot that took no armour (a
// barrier stood in the way) the next column, after a hit the first again.
class HitDriver {
 public:
  KeyString next_key(const battle::BattleState& b, int shooter) {
    const int armour = b.player1.armour + b.player2.armour;
    if (fired_) tried_ = armour == armour_at_shot_ ? tried_ + 1 : 0;
    fired_ = false;
    // 250, 240, 260, 230, 270, ...: two barriers stand in the way of at
    // most a dozen of them.
    const int sign = tried_ % 2 == 0 ? 1 : -1;
    const int target = 250 + sign * (tried_ + 1) / 2 * 10;
    if (target < 10 || target > 580) ADD_FAILURE() << "no column gave a hit";
    if (b.player1.x < target) return ".";
    if (b.player1.x > target) return ",";
    if (b.player2.x < target) return "6";
    if (b.player2.x > target) return "4";
    fired_ = true;
    armour_at_shot_ = armour;
    return shooter == 1 ? " " : "0";
  }

 private:
  int tried_ = 0;
  bool fired_ = false;
  int armour_at_shot_ = 0;
};

// What the driver saw of one battle.
struct BattleSeen {
  double wins1, wins2;  // at its first pass
  int armour1, armour2;
};

struct Case {
  const char* name;
  std::vector<int> winners;  // of the rounds, in order
  bool quit_after;           // quit the next battle at once
  std::vector<ScreenId> entered;
  std::string final_text;  // row 23 from column 10 at the final result
  bool plays_again;        // else "n" and a key end the program
};

TEST(Match, RoundsResultsAndPlayingAgain) {
  constexpr ScreenId T = ScreenId::TitleMenu, B = ScreenId::Battle, F = ScreenId::FinalResult,
                     R1 = ScreenId::RoundWonByPlayer1, R2 = ScreenId::RoundWonByPlayer2,
                     C = ScreenId::ClosingScreen;
  const Case cases[] = {
      {"five rounds",
       {1, 2, 1, 2, 1},
       false,
       {T, B, R1, B, R2, B, R1, B, R2, B, R1, F, B},
       "Player 1 wins overall! 3  /  2 ",
       true},
      {"player 2 takes five",
       {2, 2, 2, 2, 2},
       false,
       {T, B, R2, B, R2, B, R2, B, R2, B, R2, F, C},
       "Player 2 wins overall! 0  /  5 ",
       false},
      {"quit at 2 to 1",
       {1, 2, 1},
       true,
       {T, B, R1, B, R2, B, R1, B, F, C},
       "Player 1 wins overall! 2  /  1 ",
       false},
      {"quit at 1 to 1", {2, 1}, true, {T, B, R2, B, R1, B, F, C}, "You have tied!! 1 / 1 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BattleSeen> battles;
    std::vector<std::string> round_texts;
    std::string final_text, prompt_text;
    std::size_t screens_seen = 0;
    int reads_here = 0;  // key reads in the current screen
    bool done = false;
    HitDriver driver;

    Session s([&](Session& session) -> std::optional<KeyString> {
      if (session.entered.size() != screens_seen) {
        screens_seen = session.entered.size();
        reads_here = 0;
      }
      ++reads_here;
      const display::Display& d = session.display;
      switch (session.screen()) {
        case ScreenId::TitleMenu: return "P";
        case ScreenId::Battle: {
          const battle::BattleState& b = *session.last_state;
          if (reads_here == 1) {
            battles.push_back({session.last_match.player1.wins, session.last_match.player2.wins,
                               b.player1.armour, b.player2.armour});
          }
          if (done) return std::nullopt;  // the new match's first pass
          std::size_t round = battles.size() - 1;
          if (round >= c.winners.size()) return reads_here == 1 ? "q" : "y";
          return driver.next_key(b, c.winners[round]);
        }
        case ScreenId::RoundWonByPlayer1:
        case ScreenId::RoundWonByPlayer2:
          if (reads_here == 1) {
            // The armour at columns 2 and 77 stays as printed before the last hit.
            round_texts.push_back(read_text(d, 23, 2, 4, 15) + "|" + read_text(d, 23, 10, 47, 15) +
                                  "|" + read_text(d, 23, 77, 4, 15));
            return "y";  // swallowed
          }
          return "c";
        case ScreenId::FinalResult:
          if (reads_here == 1) {
            final_text = read_text(d, 23, 10, static_cast<int>(c.final_text.size()), 15);
            return test_support::extended(59);
          }
          prompt_text = read_text(d, 23, 10, 30, 15);
          done = true;
          return c.plays_again ? "y" : "n";
        default: return "k";
      }
    });
    bool ended = s.run();

    EXPECT_EQ(ended, !c.plays_again);
    EXPECT_EQ(s.entered, c.entered);
    EXPECT_EQ(final_text, c.final_text);
    EXPECT_EQ(prompt_text, "Play again<y/n>?              ");

    // Every battle starts at armour 10 with the wins of the rounds before it;
    // the new match starts at 0 and 0.
    std::vector<double> w1, w2;
    double wins1 = 0, wins2 = 0;
    for (int winner : c.winners) {
      w1.push_back(wins1);
      w2.push_back(wins2);
      wins1 += winner == 1;
      wins2 += winner == 2;
    }
    if (c.quit_after) w1.push_back(wins1), w2.push_back(wins2);
    if (c.plays_again) w1.push_back(0), w2.push_back(0);
    ASSERT_EQ(battles.size(), w1.size());
    for (std::size_t k = 0; k < battles.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(battles[k].wins1, w1[k]);
      EXPECT_EQ(battles[k].wins2, w2[k]);
      EXPECT_EQ(battles[k].armour1, 10);
      EXPECT_EQ(battles[k].armour2, 10);
    }

    ASSERT_EQ(round_texts.size(), c.winners.size());
    for (std::size_t k = 0; k < c.winners.size(); ++k) {
      std::string want = c.winners[k] == 1
                             ? " 10 |Player 1 wins this round!!Press C to continue. | 1  "
                             : " 1  |Player 2 wins this round!! Press C to continue.| 10 ";
      EXPECT_EQ(round_texts[k], want) << "round " << k + 1;
    }
  }
}

}  // namespace

// The controls table (contract/controls.h) against the game: every key the
// table names drives its player's tank as the table says, and the battle
// answers to no other key. The backends, the pads, the page and online
// play take whose key a keystroke is from the table alone, so a key the
// game reads that the table lacks (or the other way round) shows here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/controls.h"
#include "tests/game/game_session.h"

namespace {

using contract::Player;
using contract::TankAction;
using test_support::Keys;
using test_support::Session;

// Every key string a keystroke of the battle can be: the printable
// characters, the control characters, and NUL with each scan code.
std::vector<std::string> every_key() {
  std::vector<std::string> keys;
  for (int c = 1; c < 128; ++c) keys.emplace_back(1, static_cast<char>(c));
  for (int scan = 0; scan < 256; ++scan) keys.push_back(test_support::extended(scan));
  return keys;
}

TEST(ControlsTable, TheBattleAnswersToTheTablesKeysAndNoOthers) {
  for (const std::string& key : every_key()) {
    SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(key));
    Session s(Session::keys(Keys{"P", key}));
    s.run();
    ASSERT_TRUE(s.last_state);
    const battle::BattleState& b = *s.last_state;
    const contract::BattleKey* entry = contract::find_battle_key(key);
    if (entry == nullptr) {
      // No tank moves and nothing is drawn (Q opens the quit prompt, a text).
      EXPECT_EQ(b.player1.x, 200);
      EXPECT_EQ(b.player2.x, 300);
      EXPECT_TRUE(s.puts.empty());
      continue;
    }
    const bool one = entry->player == Player::One;
    const int mover = one ? b.player1.x : b.player2.x;
    const int other = one ? b.player2.x : b.player1.x;
    const int start = one ? 200 : 300;
    EXPECT_EQ(other, one ? 300 : 200) << "the other tank stays";
    switch (entry->action) {
      case TankAction::Left: EXPECT_EQ(mover, start - 10); break;
      case TankAction::Right: EXPECT_EQ(mover, start + 10); break;
      case TankAction::Fire: {
        // A beam from the shooter's cannon towards the other tank.
        EXPECT_EQ(mover, start);
        ASSERT_GE(s.puts.size(), 2u);
        EXPECT_EQ(s.puts[0].x, start + 18);
        const int towards = s.puts[1].y - s.puts[0].y;
        EXPECT_TRUE(one ? towards > 0 : towards < 0) << "beam runs " << towards;
        break;
      }
    }
  }
}

}  // namespace

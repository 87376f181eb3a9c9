// The screen sequence from program start, driven by keys, and the texts the
// screens show.
#include <gtest/gtest.h>

#include "tests/game/game_session.h"

namespace {

using test_support::extended;
using test_support::KeyString;
using test_support::repeat;
using test_support::ScreenId;
using test_support::Session;
// Used on std::vector, which argument-dependent lookup does not search.
using test_support::operator+;  // NOLINT(misc-unused-using-decls)

// One-letter names keep the expected paths in the table short: {T, B, F} reads as title menu,
// battle, final result.
constexpr ScreenId T = ScreenId::TitleMenu;
constexpr ScreenId I = ScreenId::Instructions;
constexpr ScreenId Q = ScreenId::QuitConfirmation;
constexpr ScreenId C = ScreenId::ClosingScreen;
constexpr ScreenId B = ScreenId::Battle;
constexpr ScreenId F = ScreenId::FinalResult;

// Each key below answers one key read: one per title-menu cycle, one per
// pass of a polling loop.
TEST(ScreenFlow, KeysLeadFromScreenToScreen) {
  // The keys are handed out in order, and entered is the whole path they should give, including
  // the screen where they run out.
  struct Case {
    const char* name;
    std::vector<KeyString> keys;
    std::vector<ScreenId> entered;
    // What run() should return. Reaching the closing screen is not enough: "P", "q", "y", "k", "n"
    // stops there with false, and one more key makes it true.
    bool ended;
  };
  // The second character of this extended key is a capital Q. Were it taken for a plain Q at the
  // title menu, the quit question would open and swallow the following "i", giving {T, Q} where
  // the case wants {T, I}.
  const KeyString page_down = extended(81);  // NUL + "Q"
  // A screen is listed again when it is re-entered, so N at the quit question gives {T, Q, T}. The
  // battle's own prompt is not a screen: after N the same battle goes on and B stays single. At
  // the final result the first key just brings up the play-again question, so in "k", "x", "y" the
  // "k" is used up, "x" is ignored and "y" starts the battle.
  const Case cases[] = {
      {"start enters the title menu", {}, {T}, false},
      {"P plays", {"P"}, {T, B}, false},
      {"p plays", {"p"}, {T, B}, false},
      {"other keys wait for the next cycle",
       {"x", "", extended(59), page_down, "i"},
       {T, I},
       false},
      {"any key leaves the instructions", {"I", "", "z"}, {T, I, T}, false},
      {"an extended key leaves the instructions", {"i", extended(75)}, {T, I, T}, false},
      {"N at the quit question returns", {"Q", "a", "", "N"}, {T, Q, T}, false},
      {"n at the quit question returns", {"q", "n"}, {T, Q, T}, false},
      {"Y at the quit question closes", {"Q", "Y"}, {T, Q, C}, false},
      {"any key ends the closing screen", {"q", "y", "", "k"}, {T, Q, C}, true},
      {"an extended key ends the closing screen", {"q", "y", extended(72)}, {T, Q, C}, true},
      {"quitting a battle shows the final result", {"P", "q", "y"}, {T, B, F}, false},
      {"N at the battle's prompt goes on", {"P", "Q", "x", "N", "", "q", "Y"}, {T, B, F}, false},
      {"the battle ignores other keys",
       {"p", "P", "a", "5", page_down, "q", "y"},
       {T, B, F},
       false},
      {"play again starts a battle", {"P", "q", "y", "k", "x", "y"}, {T, B, F, B}, false},
      {"play again on Y", {"P", "q", "y", extended(59), "Y"}, {T, B, F, B}, false},
      {"no more play closes", {"P", "q", "y", "k", "N", "k"}, {T, B, F, C}, true},
      {"n closes too", {"P", "q", "y", "k", "n"}, {T, B, F, C}, false},
      {"screens follow each other without end",
       {"i", "k", "q", "n", "p", "q", "y", "k", "y", "q", "y", "k", "n", "k"},
       {T, I, T, Q, T, B, F, B, F, C},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(Session::keys(c.keys));
    EXPECT_EQ(s.run(), c.ended);
    // The full lists are compared, so a screen too many fails as surely as a missing one.
    EXPECT_EQ(s.entered, c.entered);
    // When the keys run out first, the program has not ended and there is no exit status to hold
    // it to.
    if (c.ended) {
      EXPECT_EQ(s.exit_status, 0);
    }
  }
}

// What the screens print, read back from the cells once the keys have been
// typed and the game waits for the next one.
TEST(ScreenFlow, ScreensPrintTheirTexts) {
  struct Case {
    const char* name;
    std::vector<KeyString> keys;
    int row;
    int column;
    std::string text;
    int colour;
  };
  const std::string status = " 0 / 0 " + std::string(11, ' ');
  const Case cases[] = {
      {"title", {}, 3, 29, "MURGOLAX v 1.3b", 1},
      {"first choice", {}, 10, 5, "I)ntstructions", 1},
      {"second choice", {}, 11, 5, "P)lay the game", 1},
      {"third choice", {}, 12, 5, "Q)uit the game", 1},
      {"sharing note", {}, 11, 25, "Feel free to copy and share this game with others.", 1},
      {"num lock reminder", {}, 5, 25, "!!HAVE THE NUM-LOCK ON!!", 1},
      {"quit question", {"q"}, 10, 20, "Are you sure you want to quit <y/n>?", 15},
      {"closing prompt", {"q", "y"}, 23, 1, "Press any key to continue.....", 11},
      {"player 1 armour", {"P"}, 23, 2, " 10 ", 15},
      {"player 2 armour", {"P"}, 23, 77, " 10 ", 15},
      {"round wins", {"P"}, 23, 10, status, 15},
      // " 9 " over " 10 " keeps the old trailing blank in column 80.
      {"armour after a hit", test_support::Keys{"P"} + repeat(".", 10) + test_support::Keys{" "},
       23, 77, " 9  ", 15},
      {"battle's quit prompt", {"P", "q"}, 23, 10, "ARE YOU SURE<Y/N>?         ", 15},
      {"status back after N", {"P", "q", "n"}, 23, 10, status + std::string(15, ' '), 15},
      {"tie at 0 and 0", {"P", "q", "y"}, 23, 10, "You have tied!! 0 / 0 ", 15},
      {"play-again prompt", {"P", "q", "y", "k"}, 23, 10, "Play again<y/n>?              ", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(Session::keys(c.keys));
    s.run();
    EXPECT_EQ(test_support::read_text(s.display, c.row, c.column, static_cast<int>(c.text.size()),
                                      c.colour),
              c.text);
  }
}

// The closing notice sits inside a red frame: each line's words begin at
// their column, in their colour, with nothing printed before them.
TEST(ScreenFlow, ClosingScreenLayout) {
  Session s(Session::keys({"q", "y"}));
  s.run();
  const display::Display& d = s.display;
  struct Line {
    int row;
    int words_at;
    int colour;
  };
  const Line lines[] = {{5, 15, 5},   {6, 15, 5},   {8, 15, 2},   {9, 15, 2},
                        {14, 35, 14}, {15, 29, 14}, {16, 34, 14}, {17, 31, 14}};
  for (const Line& line : lines) {
    SCOPED_TRACE(line.row);
    // Column 1 also holds the frame's left edge.
    EXPECT_EQ(test_support::read_text(d, line.row, 2, line.words_at - 2, line.colour),
              std::string(static_cast<std::size_t>(line.words_at - 2), ' '));
    std::string first = test_support::read_text(d, line.row, line.words_at, 1, line.colour);
    EXPECT_NE(first, " ");
    EXPECT_NE(first, "?");
  }
  for (int x = 1; x <= 639; ++x) EXPECT_TRUE(test_support::pixel_is(d, x, 1, 4));
  for (int x = 0; x <= 639; ++x) EXPECT_TRUE(test_support::pixel_is(d, x, 301, 4));
  for (int y = 1; y <= 301; ++y) {
    EXPECT_TRUE(test_support::pixel_is(d, 0, y, 4));
    EXPECT_TRUE(test_support::pixel_is(d, 639, y, 4));
  }
  EXPECT_TRUE(test_support::pixel_is(d, 0, 0, 0));
  EXPECT_TRUE(test_support::pixel_is(d, 639, 0, 0));
  EXPECT_EQ(d.palette()[0], 0);
}

}  // namespace

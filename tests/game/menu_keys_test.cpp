// The menu keys the page's touch controls offer on each of the game's
// screens, read off the screen: the keys that screen takes.
#include "app/web/menu_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_session.h"

namespace {

using test_support::Keys;
using test_support::Session;
using test_support::operator+;

TEST(MenuKeys, EachScreenOffersTheKeysItTakes) {
  // Player 1 wins a round: 10 hits from 10 apart at the left edge.
  const Keys edges = test_support::repeat(",", 20) + test_support::repeat("4", 30) + Keys{"6"};
  Keys won;
  for (int hit = 0; hit < 10; ++hit) won = won + edges + Keys{" "};
  struct Case {
    const char* screen;
    Keys keys;
    std::string offered;
  };
  const Case cases[] = {
      {"title menu", {}, "PIQ"},
      {"instructions", {"i"}, "*"},
      {"quit confirmation", {"q"}, "YN"},
      {"closing screen", {"q", "y"}, "*"},
      {"battle", {"p", ".", "4"}, "Q"},
      {"quit prompt", {"p", "q"}, "YN"},
      {"quit prompt answered no", {"p", "q", "n"}, "Q"},
      {"match result", {"p", "q", "y"}, "*"},
      {"play-again prompt", {"p", "q", "y", "x"}, "YN"},
      {"round result", Keys{"p"} + won, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Session s(Session::keys(c.keys + Keys{""}));
    s.run();
    EXPECT_EQ(app::menu_keys_of(s.display.view()), c.offered);
  }
}

}  // namespace

// Online play's words in the window: broken at spaces, all of the text shown,
// and drawn over a copy of the picture only.
#include "app/online_notice.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

TEST(OnlineNotice, LinesBreakAtSpacesAndKeepEveryWord) {
  const std::string refusal =
      "The host refuses: the host runs version 1.4.0, this game 1.3.2: both players need the "
      "same version.";
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", 80, {""}},
      {"short", 80, {"short"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
      {"a  b", 80, {"a b"}},
      // A label and the line to type under it: the newline breaks, the
      // longest join line keeps its spaces on one line.
      {"A friend elsewhere types:\nmurgolax --join 255.255.255.255:65535#7K2QM-XR4TB",
       80,
       {"A friend elsewhere types:", "murgolax --join 255.255.255.255:65535#7K2QM-XR4TB"}},
      {"one\n\ntwo three", 5, {"one", "", "two", "three"}},
      {refusal,
       80,
       {"The host refuses: the host runs version 1.4.0, this game 1.3.2: both players",
        "need the same version."}},
  };
  for (const Case& c : cases) EXPECT_EQ(app::wrap(c.text, c.width), c.lines) << c.text;
}

TEST(OnlineNotice, TheNoticeGoesOverACopyInTheBrightestColour) {
  std::vector<std::uint8_t> game(contract::kScreenWidth * contract::kScreenHeight, 3);
  std::array<std::uint8_t, 16> palette{};
  palette[3] = 0x01;  // dark blue
  palette[9] = 0x3f;  // white
  app::NoticeOverlay overlay;
  const contract::ScreenView shown =
      overlay.over({game.data(), &palette}, "paused by the other player");
  EXPECT_TRUE(std::all_of(game.begin(), game.end(), [](std::uint8_t p) { return p == 3; }))
      << "the game's picture changed";
  const std::vector<std::uint8_t> copy(shown.pixels, shown.pixels + game.size());
  const auto count = [&](std::uint8_t colour) {
    return std::count(copy.begin(), copy.end(), colour);
  };
  EXPECT_GT(count(9), 100) << "no text in the brightest colour";
  EXPECT_GT(count(0), 640 * 14) << "no dark band under the text";
  EXPECT_GT(count(3), 640 * 280) << "the picture is covered beyond the band";
}

}  // namespace

#pragma once
// Online play's words in the window: the lines of a message broken at
// spaces to fit the 80 columns, and the notice drawn over a copy of the
// game's picture while the game holds (a pause of the other player, a lost
// link), leaving what the game drew untouched.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "contract/platform.h"
#include "display/display.h"
#include "net/net_play.h"

namespace app {

inline constexpr std::size_t kColumns = 80;

// `text` in lines of at most `width` characters, broken at spaces and at
// each newline; a word longer than a line is cut.
std::vector<std::string> wrap(const std::string& text, std::size_t width = kColumns);

// A notice on a screen of its own, drawn by a display that is not the
// game's: each paragraph in as many lines as it takes, a blank line between
// them, from row 9 or, for a long notice, as high up as it needs.
void show_paragraphs(display::Display& d, const std::vector<std::string>& paragraphs);

class NoticeOverlay final : public net::Overlay {
 public:
  contract::ScreenView over(contract::ScreenView game, const std::string& text) override;

 private:
  std::array<std::uint8_t, contract::kScreenWidth * contract::kScreenHeight> pixels_{};
};

}  // namespace app

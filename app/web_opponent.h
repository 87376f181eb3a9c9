#pragma once
// The opponent of the next match in a web page: two players, or the computer
// at a level driving the bottom tank, as the page's control says. A platform
// between the game and the browser backend that puts the computer (a
// ComputerPlatform) in or takes it out while the title menu shows, so a
// choice made during a match counts from the next one; the game learns
// nothing of it. It also keeps the page's touch controls offering the menu
// keys the screen asks for (web_menu_keys.h).

#include <cstdint>
#include <optional>

#include "app/web_menu_keys.h"
#include "backends/web/web_platform.h"
#include "computer/computer_platform.h"
#include "contract/platform_layer.h"

namespace app {

class WebOpponent final : public platform::PlatformLayer {
 public:
  WebOpponent(platform::WebPlatform& page, std::uint64_t seed)
      : PlatformLayer(page), page_(page), seed_(seed) {}

  void poll(platform::Moment moment, platform::InputSink& sink,
            platform::ScreenView screen) override;
  void wait_until(platform::Nanos deadline, platform::Moment moment, platform::InputSink& sink,
                  platform::ScreenView screen) override;

 private:
  // At a key read: takes up the page's choice if it changed and the title
  // menu shows, and tells the page which menu keys the screen asks for.
  void update(platform::ScreenView screen);
  platform::Platform& target();

  platform::WebPlatform& page_;
  std::uint64_t seed_;
  int chosen_ = 0;  // as the page names it: 0 two players, 1 to 3 the computer's level
  std::optional<computer::ComputerPlatform> computer_;
  WebMenuKeys menu_keys_;
};

}  // namespace app

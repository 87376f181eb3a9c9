#pragma once
// Tells the page which menu keys its touch controls offer: those the screen
// shown takes (menu_keys.h). Looked at a few times a second, on the screens
// of key reads and delay loops only (see web_opponent.cpp); the page is
// told only when the set changes.

#include <string_view>

#include "backends/web/web_platform.h"
#include "contract/platform.h"

namespace app {

class WebMenuKeys {
 public:
  void see(contract::ScreenView screen, backends::web::WebPlatform& page);

  static constexpr contract::Nanos kLookEvery{150'000'000};

 private:
  contract::Nanos last_look_{-kLookEvery};
  std::string_view shown_;
  bool told_ = false;
};

}  // namespace app

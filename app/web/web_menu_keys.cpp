#include "app/web/web_menu_keys.h"

#include "app/web/menu_keys.h"

namespace app {

void WebMenuKeys::see(contract::ScreenView screen, backends::web::WebPlatform& page) {
  const contract::Nanos now = page.now();
  if (now - last_look_ < kLookEvery) return;
  last_look_ = now;
  const std::string_view keys = menu_keys_of(screen);
  if (told_ && keys == shown_) return;
  told_ = true;
  shown_ = keys;
  page.show_menu_keys(keys);
}

}  // namespace app

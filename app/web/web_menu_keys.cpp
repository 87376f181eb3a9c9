#include "app/web/web_menu_keys.h"

#include "computer/sight.h"

namespace app {

namespace {

std::string_view keys_for(computer::Scene scene) {
  switch (scene) {
    case computer::Scene::Title: return "PIQ";
    case computer::Scene::Battle: return "Q";
    case computer::Scene::Message: return "CYN";
    case computer::Scene::Other: break;
  }
  return "YNC";
}

}  // namespace

void WebMenuKeys::see(contract::ScreenView screen, backends::web::WebPlatform& page) {
  const contract::Nanos now = page.now();
  if (now - last_look_ < kLookEvery) return;
  last_look_ = now;
  const std::string_view keys = keys_for(computer::read_screen(screen).scene);
  if (told_ && keys == shown_) return;
  told_ = true;
  shown_ = keys;
  page.show_menu_keys(keys);
}

}  // namespace app

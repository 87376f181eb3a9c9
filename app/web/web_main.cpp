// murgolax in a web page: the game on the browser backend, with the
// computer as the opponent when the page's control asks for it, or online
// when the page asks for that (web_online.h). The page (web/index.html)
// provides the canvas; the program ends in the backend's close(), which
// hands the last screen to the page and never returns.
#include <cstdint>
#include <random>
#include <string>

#include "app/web/web_online.h"
#include "app/web/web_opponent.h"
#include "backends/web/web_platform.h"
#include "display/display.h"
#include "flow/program.h"

int main() {
  backends::web::WebPlatform page;
  // Another opponent on every visit.
  std::random_device entropy;
  app::WebOpponent opponent(page, (std::uint64_t{entropy()} << 32) ^ entropy());
  std::string refused;
  if (const std::optional<app::WebOnlineRequest> online = app::web_online_request(refused))
    app::play_online(page, opponent, *online);
  if (!refused.empty()) app::end_online(page, opponent, refused);
  display::Display display(opponent);
  flow::run_program(display);
}

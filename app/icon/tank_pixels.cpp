#include "app/icon/tank_pixels.h"

#include <array>

#include "backends/headless/headless.h"
#include "battle/battle_state.h"
#include "battle/images.h"
#include "contract/screen.h"
#include "display/display.h"

namespace app {

TankPixels player2_tank() {
  backends::headless::HeadlessPlatform headless;
  display::Display d(headless);
  d.switch_to_graphics();
  battle::BattleState state;
  battle::build_images(d, state);
  d.clear();
  const display::Image& tank = state.player2.image;
  d.xor_put(0, 0, tank);
  const std::array<std::uint32_t, 16> colours = contract::palette_rgb(d.palette());
  TankPixels out;
  out.width = tank.width;
  out.height = tank.height;
  for (int y = 0; y < tank.height; ++y) {
    for (int x = 0; x < tank.width; ++x) {
      const std::uint8_t colour = d.pixel(x, y);
      if (colour == 0) {
        out.rgb.emplace_back();
      } else {
        out.rgb.emplace_back(colours[colour]);
      }
    }
  }
  return out;
}

}  // namespace app

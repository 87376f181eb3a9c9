#pragma once
// Player 2's tank (cannon up) as the game draws it, for the icons of the
// desktop and of the browser page: the battle images are built with the
// real game code on the headless platform and the tank is put with
// exclusive-or on a cleared screen, exactly as a field shows it.

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

struct TankPixels {
  int width = 0;
  int height = 0;
  // Row by row: the pixel's colour as 0xRRGGBB, or none for the screen's
  // black background around the tank.
  std::vector<std::optional<std::uint32_t>> rgb;

  const std::optional<std::uint32_t>& at(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
  }
};

TankPixels player2_tank();

}  // namespace app

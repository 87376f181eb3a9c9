// The browser page's icons come from player 2's tank as the game draws it,
// like the desktop icons: this program (built for node with the page)
// prints the tank's pixels, which web/assemble_page.py turns into the
// page's icons.
//
// Output: "WIDTH HEIGHT", then one line per row, one word per pixel: its
// colour as six hex digits, or "-" for the black background.
#include <cstdio>

#include "app/icon/tank_pixels.h"

int main() {
  const app::TankPixels tank = app::player2_tank();
  std::printf("%d %d\n", tank.width, tank.height);
  for (int y = 0; y < tank.height; ++y) {
    for (int x = 0; x < tank.width; ++x) {
      const char* gap = x == 0 ? "" : " ";
      if (const auto& rgb = tank.at(x, y)) {
        std::printf("%s%06x", gap, static_cast<unsigned>(*rgb));
      } else {
        std::printf("%s-", gap);
      }
    }
    std::printf("\n");
  }
  return 0;
}

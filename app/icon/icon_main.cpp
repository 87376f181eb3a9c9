// murgolax-icon OUT.png SIZE: the desktop icon, made from player 2's tank
// (cannon up) as the game itself draws it.
//
// The tank (tank_pixels.h) is scaled up by the largest whole factor that
// fits SIZE and centred. The screen's black background
// becomes transparent so the icon is the tank alone, on any panel or menu
// colour.
#include <charconv>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "app/icon/rgba_png.h"
#include "app/icon/tank_pixels.h"

namespace {

constexpr int kMinSize = 41;  // the tank's width: scale factor 1
constexpr int kMaxSize = 1024;

int usage() {
  std::cerr << "usage: murgolax-icon OUT.png SIZE   (SIZE " << kMinSize << " to " << kMaxSize
            << ")\n";
  return 2;
}

app::RgbaImage tank_icon(int size) {
  const app::TankPixels tank = app::player2_tank();
  const int scale = size / (tank.width > tank.height ? tank.width : tank.height);
  const int left = (size - tank.width * scale) / 2;
  const int top = (size - tank.height * scale) / 2;
  app::RgbaImage icon(size, size);
  for (int j = 0; j < tank.height; ++j) {
    for (int i = 0; i < tank.width; ++i) {
      const auto& rgb = tank.at(i, j);
      if (!rgb) continue;  // background: stays transparent
      for (int y = 0; y < scale; ++y) {
        for (int x = 0; x < scale; ++x)
          icon.set(left + i * scale + x, top + j * scale + y, *rgb, 255);
      }
    }
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string_view text(argv[2]);
  int size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size() || size < kMinSize ||
      size > kMaxSize) {
    return usage();
  }
  try {
    app::write_rgba_png(argv[1], tank_icon(size));
  } catch (const std::exception& e) {
    std::cerr << "murgolax-icon: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

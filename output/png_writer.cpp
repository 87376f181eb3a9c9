#include "output/png_writer.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include "contract/screen.h"
#include "contract/shown_text.h"
#include "os/output_file.h"

namespace output {

void write_png(const std::string& path, contract::ScreenView screen) {
  // The palette as RGB triples: a colour-mapped image of 16 entries, which
  // libpng stores with four bits a pixel.
  png_byte colours[16 * 3];
  const std::array<std::uint32_t, 16> rgb = contract::palette_rgb(*screen.palette);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    colours[i * 3] = static_cast<png_byte>(rgb[i] >> 16);
    colours[i * 3 + 1] = static_cast<png_byte>(rgb[i] >> 8);
    colours[i * 3 + 2] = static_cast<png_byte>(rgb[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = contract::kScreenWidth;
  image.height = contract::kScreenHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;

  try {
    os::OutputFile out(path);
    if (png_image_write_to_stdio(&image, out.stream(), 0, screen.pixels, contract::kScreenWidth,
                                 colours) == 0) {
      throw std::runtime_error(contract::shown_path(path) + ": " + image.message);
    }
    out.commit();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("cannot write PNG ") + e.what());
  }
}

}  // namespace output

#include "app/icon/rgba_png.h"

#include <png.h>

#include <stdexcept>

#include "os/output_file.h"

namespace app {

void write_rgba_png(const std::string& path, const RgbaImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;  // 8-bit sRGB samples, alpha not premultiplied
  try {
    // Written beside the target and renamed, so a failed build step never
    // leaves a truncated icon that looks up to date.
    os::OutputFile out(path);
    if (png_image_write_to_stdio(&png, out.stream(), 0, image.rgba.data(), 0, nullptr) == 0) {
      throw std::runtime_error(path + ": " + png.message);
    }
    out.commit();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("cannot write ") + e.what());
  }
}

}  // namespace app

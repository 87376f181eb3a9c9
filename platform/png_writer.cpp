#include "platform/png_writer.h"

#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/ega_colour.h"
#include "platform/output_file.h"

namespace platform {
namespace {

constexpr std::size_t kReasonSize = 256;

// libpng reports errors through this callback; the message is kept for the
// exception and control goes back to the setjmp point in encode().
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* reason = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(reason, kReasonSize, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Encodes the screen into `file`. Only plain C data lives across the setjmp,
// so the longjmp of an error skips no destructor.
bool encode(std::FILE* file, const std::uint8_t* pixels, const png_color* palette, char* reason) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(reason, kReasonSize, "cannot set up the PNG encoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(reason, kReasonSize, "cannot set up the PNG encoder");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Four bits hold a colour number; the rows are handed over one byte per pixel.
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_set_packing(png);
  for (int y = 0; y < kScreenHeight; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * kScreenWidth);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void write_png(const std::string& path, ScreenView screen) {
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = platform::ega_rgb((*screen.palette)[i]);
    palette[i].red = static_cast<png_byte>(rgb >> 16);
    palette[i].green = static_cast<png_byte>(rgb >> 8);
    palette[i].blue = static_cast<png_byte>(rgb);
  }

  try {
    OutputFile out(path);
    char reason[kReasonSize] = "";
    if (!encode(out.stream(), screen.pixels, palette, reason)) {
      throw std::runtime_error(path + ": " + reason);
    }
    out.commit();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("cannot write PNG ") + e.what());
  }
}

}  // namespace platform

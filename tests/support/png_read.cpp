#include "tests/support/png_read.h"

#include <cstdio>
#include <stdexcept>

namespace testsupport {
namespace {

// What the header says, in plain C data.
struct Header {
  png_uint_32 width;
  png_uint_32 height;
  int bit_depth;
  int color_type;
  png_colorp palette;  // owned by the info structure
  int palette_size;
  int passes;
  png_size_t row_bytes;
};

// libpng's errors jump back to the setjmp in the two functions below.
// Between that setjmp and the jump live only plain C data, so the jump skips
// no destructor; every C++ object is in read_png, which the jump never
// leaves.
bool read_header(std::FILE* file, png_structp png, png_infop info, Header* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out->width, &out->height, &out->bit_depth, &out->color_type, nullptr,
               nullptr, nullptr);
  out->palette = nullptr;
  out->palette_size = 0;
  png_get_PLTE(png, info, &out->palette, &out->palette_size);
  png_set_packing(png);  // samples narrower than a byte get a byte each
  out->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool read_rows(png_structp png, const Header* header, png_bytep pixels) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < header->passes; ++pass) {
    for (png_uint_32 y = 0; y < header->height; ++y) {
      png_read_row(png, pixels + y * header->row_bytes, nullptr);
    }
  }
  png_read_end(png, nullptr);  // reads on to the end, so damage there shows too
  return true;
}

// Frees libpng's structures and closes the file on every way out.
struct Reader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;

  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

std::uint8_t PngImage::sample(int x, int y, int channel) const {
  if (x < 0 || y < 0 || channel < 0 || static_cast<std::uint32_t>(x) >= width ||
      static_cast<std::uint32_t>(y) >= height || static_cast<std::size_t>(channel) >= pixel_bytes) {
    throw std::out_of_range("sample (" + std::to_string(x) + "," + std::to_string(y) +
                            ") channel " + std::to_string(channel) + " is off the image");
  }
  const std::size_t pixel = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
  return pixels[pixel * pixel_bytes + static_cast<std::size_t>(channel)];
}

std::optional<PngImage> read_png(const std::string& path) {
  Reader reader;
  reader.file = std::fopen(path.c_str(), "rb");
  if (reader.file == nullptr) return std::nullopt;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (reader.png == nullptr) return std::nullopt;
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return std::nullopt;

  Header header{};
  if (!read_header(reader.file, reader.png, reader.info, &header)) return std::nullopt;
  PngImage image;
  image.width = header.width;
  image.height = header.height;
  image.bit_depth = header.bit_depth;
  image.color_type = header.color_type;
  if (header.palette != nullptr) {
    image.palette.assign(header.palette, header.palette + header.palette_size);
  }
  image.pixel_bytes = header.row_bytes / header.width;  // a PNG is never 0 wide
  image.pixels.resize(header.row_bytes * header.height);
  if (!read_rows(reader.png, &header, image.pixels.data())) return std::nullopt;
  return image;
}

}  // namespace testsupport

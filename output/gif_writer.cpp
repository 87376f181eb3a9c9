#include "output/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "contract/screen.h"
#include "contract/shown_text.h"

namespace output {
namespace {

// Where giflib's output goes, and how much of it may.
struct Sink {
  std::FILE* stream;
  std::uint64_t room;  // bytes still allowed
  bool full = false;   // a write was refused for want of room
};

int write_to_stream(GifFileType* gif, const GifByteType* data, int length) {
  auto* sink = static_cast<Sink*>(gif->UserData);
  const auto size = static_cast<std::size_t>(length);
  if (size > sink->room) {
    sink->full = true;
    return 0;
  }
  sink->room -= size;
  return static_cast<int>(std::fwrite(data, 1, size, sink->stream));
}

// A giflib colour map of the palette, freed with the object.
struct ColourMap {
  ColorMapObject* map;

  explicit ColourMap(const std::array<std::uint8_t, 16>& palette) {
    GifColorType colours[16];
    const std::array<std::uint32_t, 16> rgb = contract::palette_rgb(palette);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      colours[i].Red = static_cast<GifByteType>(rgb[i] >> 16);
      colours[i].Green = static_cast<GifByteType>(rgb[i] >> 8);
      colours[i].Blue = static_cast<GifByteType>(rgb[i]);
    }
    map = GifMakeMapObject(16, colours);
    if (map == nullptr) throw std::bad_alloc();
  }
  ~ColourMap() { GifFreeMapObject(map); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
};

// The output rows whose source row lies in [y0, y1), for `height` output
// rows over the screen's 350: the first output row of source row y0.
int first_row(int y, int height) {
  return (y * height + contract::kScreenHeight - 1) / contract::kScreenHeight;
}

}  // namespace

struct GifWriter::Encoder {
  GifFileType* gif = nullptr;
  Sink sink{nullptr, 0};
  std::array<std::uint8_t, 16> global{};  // the palette of the global colour table

  ~Encoder() {
    if (gif != nullptr) EGifCloseFile(gif, nullptr);
  }
};

GifWriter::GifWriter(const std::string& path, GifOptions options)
    : path_(path), options_(options), out_(path), encoder_(std::make_unique<Encoder>()) {
  if (options_.scale < 1 || options_.scale > 2)
    throw std::runtime_error(contract::shown_path(path) + ": bad scale");
}

GifWriter::~GifWriter() = default;

int GifWriter::width() const {
  return contract::kScreenWidth * options_.scale;
}

int GifWriter::height() const {
  return (options_.four_by_three ? 480 : 350) * options_.scale;
}

void GifWriter::fail(int error) const {
  check_room();
  throw GifError(contract::shown_path(path_) + ": " + GifErrorString(error));
}

void GifWriter::open(const std::array<std::uint8_t, 16>& palette) {
  int error = 0;
  encoder_->sink = Sink{out_.stream(), options_.max_bytes};
  encoder_->gif = EGifOpen(&encoder_->sink, write_to_stream, &error);
  if (encoder_->gif == nullptr) fail(error);
  EGifSetGifVersion(encoder_->gif, true);
  encoder_->global = palette;
  const ColourMap map(encoder_->global);
  if (EGifPutScreenDesc(encoder_->gif, width(), height(), 8, 0, map.map) == GIF_ERROR) {
    fail(encoder_->gif->Error);
  }
  if (options_.loop) {
    // The application extension that browsers and viewers read as "loop
    // for ever" (a count of 0).
    static const GifByteType kName[] = "NETSCAPE2.0";
    static const GifByteType kForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(encoder_->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(encoder_->gif, 11, kName) == GIF_ERROR ||
        EGifPutExtensionBlock(encoder_->gif, 3, kForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(encoder_->gif) == GIF_ERROR) {
      fail(encoder_->gif->Error);
    }
  }
}

contract::ScreenArea GifWriter::area_to_store(contract::ScreenView screen) const {
  // The first frame, and any with other colours, cover the whole screen.
  if (frames_ == 0 || *screen.palette != previous_.palette) {
    return {0, 0, contract::kScreenWidth, contract::kScreenHeight};
  }
  const contract::ScreenArea area = contract::changed_area(previous_.pixels.data(), screen.pixels);
  // Nothing changed: one pixel stored again keeps the frame's delay.
  return area.empty() ? contract::ScreenArea{0, 0, 1, 1} : area;
}

void GifWriter::add_frame(contract::ScreenView screen, int delay) {
  if (frames_ == 0) open(*screen.palette);
  write_frame(screen, delay, area_to_store(screen));
  previous_.copy(screen);
  ++frames_;
}

void GifWriter::write_frame(contract::ScreenView screen, int delay, contract::ScreenArea area) {
  GifFileType* gif = encoder_->gif;

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = std::clamp(delay, 0, 65535);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const auto size = static_cast<int>(EGifGCBToExtension(&control, extension));
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, size, extension) == GIF_ERROR) {
    fail(gif->Error);
  }

  const int scale = options_.scale;
  const int out_height = height();
  const int top = first_row(area.top, out_height);
  const int bottom = first_row(area.bottom, out_height);
  const int left = area.left * scale;
  const int right = area.right * scale;
  // A palette other than the global colour table's comes with the frame.
  std::unique_ptr<ColourMap> colours;
  if (*screen.palette != encoder_->global) colours = std::make_unique<ColourMap>(*screen.palette);
  if (EGifPutImageDesc(gif, left, top, right - left, bottom - top, false,
                       colours ? colours->map : nullptr) == GIF_ERROR) {
    fail(gif->Error);
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(right - left));
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* row =
        screen.pixels + (y * contract::kScreenHeight / out_height) * contract::kScreenWidth;
    for (int x = left; x < right; ++x) line[static_cast<std::size_t>(x - left)] = row[x / scale];
    if (EGifPutLine(gif, line.data(), right - left) == GIF_ERROR) fail(gif->Error);
  }
}

void GifWriter::check_room() const {
  if (encoder_->sink.full) {
    throw GifTooLarge(contract::shown_path(path_) + ": the GIF would be larger than " +
                      std::to_string(options_.max_bytes) + " bytes");
  }
}

void GifWriter::finish() {
  if (frames_ == 0) throw std::runtime_error(contract::shown_path(path_) + ": no frame to write");
  int error = 0;
  GifFileType* gif = encoder_->gif;
  encoder_->gif = nullptr;
  const bool closed = EGifCloseFile(gif, &error) != GIF_ERROR;
  check_room();  // giflib does not check the write of the trailer byte
  if (!closed) throw GifError(contract::shown_path(path_) + ": " + GifErrorString(error));
  try {
    out_.commit();
  } catch (const std::runtime_error& e) {
    throw GifError(e.what());
  }
}

}  // namespace output

#include "net/net_picture.h"

#include <algorithm>
#include <cstring>

namespace net {

PictureSource::Version PictureSource::look(contract::ScreenView screen) {
  const Version next = version_ + 1;
  bool changed = false;
  contract::changed_area(latest_.pixels.data(), screen.pixels, [&](int y, int, int) {
    const std::size_t at = static_cast<std::size_t>(y) * contract::kScreenWidth;
    std::memcpy(latest_.pixels.data() + at, screen.pixels + at, contract::kScreenWidth);
    row_changed_[static_cast<std::size_t>(y)] = next;
    changed = true;
  });
  if (latest_.palette != *screen.palette) {
    latest_.palette = *screen.palette;
    palette_changed_ = next;
    changed = true;
  }
  if (changed) version_ = next;
  return version_;
}

std::vector<Picture> PictureSource::since(Version from) const {
  std::vector<Picture> parts(1);
  std::size_t size = kPictureHeader;
  if (palette_changed_ > from) {
    parts.back().palette = latest_.palette;
    size += latest_.palette.size();
  }
  for (std::size_t y = 0; y < row_changed_.size(); ++y) {
    if (row_changed_[y] <= from && from != kNone) continue;
    PictureRow row{static_cast<std::uint16_t>(y), {}};
    std::copy_n(latest_.pixels.begin() + static_cast<std::ptrdiff_t>(y * contract::kScreenWidth),
                contract::kScreenWidth, row.pixels.begin());
    const std::size_t row_size = picture_row_size(row);
    if (size + row_size > kMaxMessage || parts.back().rows.size() == kMaxPictureRows) {
      parts.emplace_back();
      size = kPictureHeader;
    }
    size += row_size;
    parts.back().rows.push_back(row);
  }
  parts.back().last = true;
  return parts;
}

bool PictureSink::take(const Picture& part) {
  if (part.palette) coming_.palette = *part.palette;
  for (const PictureRow& row : part.rows) {
    std::copy(row.pixels.begin(), row.pixels.end(),
              coming_.pixels.begin() +
                  static_cast<std::ptrdiff_t>(std::size_t{row.y} * contract::kScreenWidth));
  }
  if (part.last) shown_ = coming_;
  return part.last;
}

}  // namespace net

#include "computer/sight.h"

#include <algorithm>
#include <cstring>

namespace computer {

namespace {

using contract::kScreenWidth;

constexpr int kBrown = 6;
constexpr int kGrey = 8;
constexpr int kWhite = 15;
constexpr int kBlue = 1;
constexpr int kTankWidth = 41;
// Rows where nothing but a tank is ever drawn at a key read.
constexpr int kTopTankRow = 15;
constexpr int kBottomTankRow = 264;
// The rows barriers may cover below the top tank's image.
constexpr int kFieldFirst = 34;
constexpr int kFieldLast = 247;
constexpr int kFieldBytes = (kFieldLast - kFieldFirst + 1) * kScreenWidth;
// The white line under the field, and the status line's text rows.
constexpr int kFieldEdgeRow = 300;
constexpr int kStatusTop = 308;
constexpr int kStatusBottom = 321;
// The cell in column 10 of the status line: a blank while the armour shows,
// the first letter of every message and prompt.
constexpr int kMessageCellX = 72;
// A barrier's grey reaches 19 columns to each side of its centre.
constexpr int kBarrierHalf = 19;
// The rows of each tank (top, bottom) that the eye reads it in.
constexpr std::array<int, 2> kTankRows{kTopTankRow, kBottomTankRow};
// A beam is put in columns 18 to 23 of its tank; the eye watches the one in
// the middle, over the field between the tanks, where both tanks' beams
// pass. A beam's first block covers, at least, this row next to its tank.
constexpr int kBeamLeft = 18;
constexpr int kBeamWidth = 6;
constexpr int kCannon = 20;
constexpr int kBeamFirst = 34;
constexpr int kBeamLast = 249;
constexpr std::array<int, 2> kBeamStartRows{36, 247};

struct Picture {
  const std::uint8_t* pixels;
  int at(int x, int y) const { return pixels[y * kScreenWidth + x]; }
  const std::uint8_t* row(int y) const { return pixels + y * kScreenWidth; }
};

bool row_is(const Picture& p, int y, int colour) {
  const std::uint8_t* row = p.row(y);
  for (int x = 1; x < kScreenWidth; ++x) {
    if (row[x] != colour) return false;
  }
  return true;
}

bool is_title(const Picture& p, const std::array<std::uint8_t, 16>& palette) {
  return palette[0] != 0 && p.at(0, 0) == kBlue && p.at(kScreenWidth - 1, 349) == kBlue &&
         p.at(5, 200) == kBlue && p.at(320, 5) == kBlue && p.at(20, 20) == 0;
}

bool is_battlefield(const Picture& p, const std::array<std::uint8_t, 16>& palette) {
  return palette[0] == 0 && p.at(0, 0) == 0 && p.at(0, kFieldEdgeRow) == 0 &&
         row_is(p, 2, kBrown) && row_is(p, kFieldEdgeRow, kWhite);
}

// The left edge of the one tank in row y, or -1 when the row shows anything
// else on the brown.
int find_tank(const Picture& p, int y) {
  const std::uint8_t* row = p.row(y);
  int x = 1;
  while (x < kScreenWidth && row[x] == kBrown) ++x;
  const int left = x;
  if (left + kTankWidth > kScreenWidth) return -1;
  for (; x < left + kTankWidth; ++x) {
    if (row[x] != kGrey && row[x] != 0) return -1;
  }
  for (; x < kScreenWidth; ++x) {
    if (row[x] != kBrown) return -1;
  }
  return left;
}

bool shows_message(const Picture& p) {
  for (int y = kStatusTop; y <= kStatusBottom; ++y) {
    const std::uint8_t* cell = p.row(y) + kMessageCellX;
    for (int i = 0; i < 8; ++i) {
      if (cell[i] != 0) return true;
    }
  }
  return false;
}

std::uint64_t status_hash(const Picture& p) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (int y = kStatusTop; y <= kStatusBottom; ++y) {
    const std::uint8_t* row = p.row(y);
    for (int x = 0; x < kScreenWidth; ++x) hash = (hash ^ row[x]) * 0x100000001b3ULL;
  }
  return hash | 1;  // never 0, which means no message
}

// The centre of a barrier whose grey spans columns [left, right] of rows
// [top, bottom]: each row's grey is centred on it, whatever black specks
// inside take away; the most common row centre wins.
int row_centre(const Picture& p, int left, int right, int top, int bottom, int& centre_y) {
  std::array<int, 64> votes{};
  int first = -1;
  int last = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* row = p.row(y);
    int l = -1;
    int r = -1;
    for (int x = left; x <= right; ++x) {
      if (row[x] == kGrey) {
        if (l < 0) l = x;
        r = x;
      }
    }
    if (l < 0) continue;
    if (first < 0) first = y;
    last = y;
    const int offset = (l + r) / 2 - left;
    if (offset >= 0 && offset < static_cast<int>(votes.size())) ++votes[offset];
  }
  centre_y = (first + last) / 2;
  const auto best = std::max_element(votes.begin(), votes.end());
  return left + static_cast<int>(best - votes.begin());
}

// The rows [top, bottom] in which columns [left, right] show grey.
void grey_rows(const Picture& p, int left, int right, int& top, int& bottom) {
  top = -1;
  bottom = -1;
  for (int y = kFieldFirst; y <= kFieldLast; ++y) {
    const std::uint8_t* row = p.row(y);
    for (int x = left; x <= right; ++x) {
      if (row[x] == kGrey) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
}

void add(Sight& sight, int x, int y) {
  if (sight.barrier_count == kMostBarriers) return;
  sight.barriers[static_cast<std::size_t>(sight.barrier_count++)] = Barrier{x, y};
}

// Each run of columns with grey is one barrier, or two that overlap: then
// the left one's grey begins the run and the right one's ends it.
void find_barriers(const Picture& p, Sight& sight) {
  std::array<bool, kScreenWidth> grey{};
  for (int y = kFieldFirst; y <= kFieldLast; ++y) {
    const std::uint8_t* row = p.row(y);
    for (int x = 0; x < kScreenWidth; ++x) grey[static_cast<std::size_t>(x)] |= row[x] == kGrey;
  }
  sight.barrier_count = 0;
  int x = 0;
  while (x < kScreenWidth) {
    if (!grey[static_cast<std::size_t>(x)]) {
      ++x;
      continue;
    }
    const int left = x;
    while (x < kScreenWidth && grey[static_cast<std::size_t>(x)]) ++x;
    const int right = x - 1;
    int top = 0;
    int bottom = 0;
    grey_rows(p, left, right, top, bottom);
    if (right - left <= 2 * kBarrierHalf + 2) {
      int cy = 0;
      const int cx = row_centre(p, left, right, top, bottom, cy);
      add(sight, cx, cy);
    } else {
      grey_rows(p, left, left + 2, top, bottom);
      add(sight, left + kBarrierHalf, (top + bottom) / 2);
      grey_rows(p, right - 2, right, top, bottom);
      add(sight, right - kBarrierHalf, (top + bottom) / 2);
    }
  }
}

// Everything but the barriers.
Sight read_all_but_barriers(const Picture& p, const std::array<std::uint8_t, 16>& palette) {
  Sight sight;
  if (is_title(p, palette)) {
    sight.scene = Scene::Title;
    return sight;
  }
  if (!is_battlefield(p, palette)) return sight;
  sight.top_x = find_tank(p, kTopTankRow);
  sight.bottom_x = find_tank(p, kBottomTankRow);
  if (sight.top_x < 0 || sight.bottom_x < 0) return Sight{};
  if (shows_message(p)) {
    sight.scene = Scene::Message;
    sight.status = status_hash(p);
  } else {
    sight.scene = Scene::Battle;
  }
  return sight;
}

}  // namespace

Sight read_screen(contract::ScreenView screen) {
  const Picture p{screen.pixels};
  Sight sight = read_all_but_barriers(p, *screen.palette);
  if (sight.scene == Scene::Battle || sight.scene == Scene::Message) find_barriers(p, sight);
  return sight;
}

const Sight& Eye::look(contract::Moment moment, contract::ScreenView screen) {
  if (moment == contract::Moment::Put) {
    look_at_put(screen);
  } else {
    read(screen);
  }
  return sight_;
}

void Eye::read(contract::ScreenView screen) {
  const Picture p{screen.pixels};
  Sight sight = read_all_but_barriers(p, *screen.palette);
  if (sight.scene == Scene::Battle || sight.scene == Scene::Message) {
    const std::uint8_t* rows = p.row(kFieldFirst);
    if (field_rows_.size() != static_cast<std::size_t>(kFieldBytes) ||
        std::memcmp(field_rows_.data(), rows, field_rows_.size()) != 0) {
      field_rows_.assign(rows, rows + kFieldBytes);
      find_barriers(p, field_);
      field_.shots = {};
    }
    sight.barrier_count = field_.barrier_count;
    sight.barriers = field_.barriers;
    sight.shots = field_.shots;
  }
  sight_ = sight;
  if (sight_.scene != Scene::Battle) return;
  const std::array<int, 2> xs{sight_.top_x, sight_.bottom_x};
  for (std::size_t t = 0; t < 2; ++t) {
    const std::uint8_t* row = p.row(kTankRows[t]) + xs[t];
    tank_rows_[t].assign(row, row + kTankWidth);
    cannon_columns_[t].resize(kBeamLast - kBeamFirst + 1);
    for (int y = kBeamFirst; y <= kBeamLast; ++y) {
      cannon_columns_[t][static_cast<std::size_t>(y - kBeamFirst)] =
          static_cast<std::uint8_t>(p.at(xs[t] + kCannon, y));
    }
  }
}

void Eye::look_at_put(contract::ScreenView screen) {
  if (sight_.scene != Scene::Battle || tank_rows_[0].empty()) return;
  const Picture p{screen.pixels};
  const std::array<int, 2> xs{sight_.top_x, sight_.bottom_x};
  // Both tanks stand where the key read showed them, but for the beam of
  // the other one, which crosses this one's row on its way.
  for (std::size_t t = 0; t < 2; ++t) {
    const std::uint8_t* row = p.row(kTankRows[t]) + xs[t];
    const int beam_left = xs[1 - t] + kBeamLeft - xs[t];
    for (int i = 0; i < kTankWidth; ++i) {
      if (i >= beam_left && i < beam_left + kBeamWidth) continue;
      if (row[i] != tank_rows_[t][static_cast<std::size_t>(i)]) return;
    }
  }
  const auto changed = [&](std::size_t t, int y) {
    return p.at(xs[t] + kCannon, y) != cannon_columns_[t][static_cast<std::size_t>(y - kBeamFirst)];
  };
  if (sight_.beam < 0) {
    // A beam begins at its tank's cannon.
    for (std::size_t t = 0; t < 2; ++t) {
      if (!changed(t, kBeamStartRows[t])) continue;
      sight_.beam = static_cast<int>(t);
      ++sight_.shots[t];
      ++field_.shots[t];
      return;
    }
    return;
  }
  const auto t = static_cast<std::size_t>(sight_.beam);
  for (int y = kBeamFirst; y <= kBeamLast; ++y) {
    if (changed(t, y)) return;
  }
  sight_.beam = -1;  // taken away
}

}  // namespace computer

// The flood fill: runs of non-border pixels, row by row, driven by a
// first-in first-out queue of rows still to search.
#include <array>
#include <cstdint>
#include <cstring>

#include "display/display.h"

namespace display {

namespace {

constexpr int kLastColumn = kWidth - 1;

// The row next to `row` (above when !down, below when down), to be searched
// from column `from` over `columns` columns.
struct FillEntry {
  std::uint16_t from;
  std::uint16_t row;
  std::uint16_t columns;
  bool down;
};

// What a right scan found: the run of `length` pixels from column `first`,
// the budget it has left after the border pixels it skipped, and `resume`,
// the column the next scan starts from (the border pixel that ended the run,
// or the run's last column at the right edge).
struct RightRun {
  bool found;
  int first;
  int length;
  int budget_left;
  int resume;
  bool changed;
};

// The run of `length` pixels from column `first` that ends just left of the
// column the left scan started from.
struct LeftRun {
  int first;
  int length;
  bool changed;
};

// True when any of the n pixels from p differs from `value`; a word at a
// time, since a run that already has the fill colour is compared in full.
bool any_differs(const std::uint8_t* p, std::size_t n, std::uint8_t value) {
  const std::uint64_t pattern = 0x0101010101010101ULL * value;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + i, sizeof word);
    if (word != pattern) return true;
  }
  for (; i < n; ++i) {
    if (p[i] != value) return true;
  }
  return false;
}

class Filler {
 public:
  Filler(Canvas& canvas, std::uint8_t fill, std::uint8_t border)
      : canvas_(canvas), fill_(fill), border_(border) {}

  void run(int x0, int y0) {
    const RightRun right = right_scan(y0, x0, 1);
    if (!right.found) return;  // the seed is a border pixel
    const LeftRun left = left_scan(y0, x0);
    const int columns = left.length + right.length;
    // The rows on both sides of the seed's run are searched whether or not
    // the run itself changed.
    push(left.first, y0, columns, true);
    process(FillEntry{static_cast<std::uint16_t>(left.first), static_cast<std::uint16_t>(y0),
                      static_cast<std::uint16_t>(columns), false});
    while (count_ != 0) {
      const FillEntry entry = queue_[head_];
      head_ = (head_ + 1) % queue_.size();
      --count_;
      process(entry);
    }
  }

 private:
  // Gives the run its fill colour unless it has it throughout already.
  bool paint(int y, int from, int length) const {
    if (!any_differs(canvas_.row(y) + from, static_cast<std::size_t>(length), fill_)) return false;
    canvas_.fill_row(y, Span{from, from + length - 1}, fill_);
    return true;
  }

  // Skips at most `budget` border pixels from x, then takes the run of
  // non-border pixels that follows.
  RightRun right_scan(int y, int x, int budget) const {
    const std::uint8_t* const row = canvas_.row(y);
    const int start = x;
    int looked = 0;
    while (row[x] == border_) {
      ++looked;
      if (x == kLastColumn || looked == budget) return RightRun{false, 0, 0, 0, 0, false};
      ++x;
    }
    const int first = x;
    const void* stop = std::memchr(row + first, border_, static_cast<std::size_t>(kWidth - first));
    const int after =
        stop != nullptr ? static_cast<int>(static_cast<const std::uint8_t*>(stop) - row) : kWidth;
    const int last = after - 1;
    const int length = last - first + 1;
    const bool changed = paint(y, first, length);
    return RightRun{
        true, first, length, budget - (first - start), last == kLastColumn ? last : after, changed};
  }

  // The run of non-border pixels ending just left of x, if any.
  LeftRun left_scan(int y, int x) const {
    const std::uint8_t* const row = canvas_.row(y);
    if (x == 0 || row[x - 1] == border_) return LeftRun{x, 0, false};
    int first = x - 1;
    while (first > 0 && row[first - 1] != border_) --first;
    const int length = x - first;
    return LeftRun{first, length, paint(y, first, length)};
  }

  void push(int from, int row, int columns, bool down) {
    if (count_ == queue_.size()) fail(kOutOfMemory);
    queue_[(head_ + count_) % queue_.size()] =
        FillEntry{static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(row),
                  static_cast<std::uint16_t>(columns), down};
    ++count_;
  }

  void process(const FillEntry& entry) {
    const int y = entry.down ? entry.row + 1 : entry.row - 1;
    if (y < 0 || y >= kHeight) return;
    const RightRun first = right_scan(y, entry.from, entry.columns);
    if (!first.found) return;
    const LeftRun left = left_scan(y, first.first);
    // A run that reaches left beyond the entry's columns is searched back
    // into the row the entry came from.
    if (left.changed && left.length >= 2) push(left.first, y, left.length, !entry.down);
    // Only a run that changed spreads further in the same direction.
    if (left.changed || first.changed) push(left.first, y, left.length + first.length, entry.down);

    // t: the entry's columns still to search right of the last run;
    // negative when that run reached beyond them.
    int x = first.resume;
    int t = first.budget_left - first.length;
    for (;;) {
      if (t == 0 || t == -1) return;
      if (t <= -2) {
        // The row the entry came from is searched back over the k columns
        // before x. At the right edge x stays on the run's last column, so
        // the window there ends one column short.
        const int k = -t - 1;
        push(x - k, y, k, !entry.down);
        return;
      }
      const RightRun next = right_scan(y, x, t);
      if (!next.found) return;
      if (next.changed) push(next.first, y, next.length, entry.down);
      x = next.resume;
      t = next.budget_left - next.length;
    }
  }

  Canvas& canvas_;
  const std::uint8_t fill_;
  const std::uint8_t border_;
  // Left uninitialised: only slots written by push() are read.
  std::array<FillEntry, Display::kFillQueueCapacity> queue_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

void Display::flood_fill(int x, int y, std::optional<int> fill, std::optional<int> border) {
  require_graphics();
  const std::int16_t px = coordinate(x);
  const std::int16_t py = coordinate(y);
  const std::uint8_t fill_colour = colour_argument(fill);
  const std::uint8_t border_colour = border ? colour_argument(border) : fill_colour;
  set_cursor(px, py);
  if (!on_screen(px, py)) return;
  select_colour(fill_colour);
  fill_from(px, py, fill_colour, border_colour);
}

void Display::fill_from(int x, int y, std::uint8_t fill, std::uint8_t border) {
  if (!on_screen(x, y)) return;
  Filler filler(canvas_, fill, border);
  filler.run(x, y);
}

}  // namespace display

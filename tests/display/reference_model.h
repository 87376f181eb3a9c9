/*
 * Holds a 640 by 350 screen of colour bytes together with the cursor, the current colour and the
 * macro state, and redraws everything with exact integer or explicitly rounded arithmetic. A
 * caller copies its starting state into the public fields, issues the same drawing call to both
 * sides and compares afterwards. The drawing calls therefore update cursor and colour even when no
 * pixel lands on the screen. Macro strings reach the same line clipper and fill engine as the
 * direct calls. Errors come back as values, and whatever was drawn or changed before the error
 * stays.
 */
#pragma once
// A second, deliberately plain model of the drawing rules, written from the
// description of the rules rather than from the display layer: the clipped
// line and its pixel rule, the ellipse outline, the flood fill with its entry
// queue, and the pen-command interpreter. The differential tests run the real
// Display and this model side by side and compare every pixel and state.
//
// Speed is no concern here: every step is spelt out the long way.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ref_model {

inline constexpr int W = 640;
inline constexpr int H = 350;

// What went wrong, as the name of the error; empty when nothing did.
struct Fault {
  std::string name;
};

// Keeps the low 16 bits and reads them as a signed number, so 32768 becomes -32768 and 65535
// becomes -1.
inline std::int16_t wrap16(long long v) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFU));
}

// Limits only from above. The macro commands mask their number to 0..255 first, because a negative
// value would pass the test and turn into a byte above 15.
inline std::uint8_t colour_of(int c) {
  return static_cast<std::uint8_t>(c > 15 ? 15 : c);
}

// Round to nearest, halves to even, for a value well inside +-2^52.
inline long long round_even(double v) {
  // Floor keeps the fraction in 0..1 for negative values too: 2.5 stays 2, 3.5 becomes 4, and -2.5
  // has floor -3, which is odd, so it becomes -2.
  const double f = std::floor(v);
  const double diff = v - f;
  long long r = static_cast<long long>(f);
  if (diff > 0.5 || (diff == 0.5 && (r % 2 != 0))) ++r;
  return r;
}

// floor(a / b) for b > 0.
inline long long floor_div(long long a, long long b) {
  // Integer division truncates towards zero, so a negative inexact quotient is one too high: -7 /
  // 4 gives -1 and is corrected to -2.
  long long q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

class Model {
 public:
  std::vector<std::uint8_t> px = std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H, 0);
  std::uint8_t foreground = 15;
  std::uint8_t colour = 15;  // current drawing colour
  std::int16_t cx = 320, cy = 175;
  // Position inside the pixel in 256ths; 128 is the middle. Only rotated moves make use of the
  // fraction.
  std::uint8_t rem_x = 128, rem_y = 128;
  // Macro state.
  std::uint8_t scale = 0;
  // Set by any angle command, angle 0 included, and not cleared by the drawing calls.
  bool rotated = false;
  float rc = 1.0F, ru = 0.0F, rv = 0.0F;
  std::size_t queue_capacity = 4096;
  // The back-search window after a run that reached column 639: false uses
  // E = e literally; true searches the run's last k columns.
  bool edge_window_run_end = false;

  // Neither this nor put checks its arguments; callers must have brought x and y onto the screen.
  std::uint8_t at(long x, long y) const { return px[static_cast<std::size_t>(y * W + x)]; }
  void put(long x, long y, std::uint8_t c) { px[static_cast<std::size_t>(y * W + x)] = c; }
  static bool on(long long x, long long y) { return x >= 0 && x < W && y >= 0 && y < H; }
  void put_clipped(long long x, long long y, std::uint8_t c) {
    if (on(x, y)) put(static_cast<long>(x), static_cast<long>(y), c);
  }
  void set_cursor(long long x, long long y) {
    cx = static_cast<std::int16_t>(x);
    cy = static_cast<std::int16_t>(y);
    rem_x = rem_y = 128;
  }

  // ---- Lines ---------------------------------------------------------------

  // The line rule on two on-screen ends.
  void rule(long long x1, long long y1, long long x2, long long y2, std::uint8_t c) {
    // Working from left to right makes a sloped line the same set of pixels whichever end is given
    // first.
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    if (y1 == y2) {
      for (long long x = x1; x <= x2; ++x) put_clipped(x, y1, c);
      return;
    }
    if (x1 == x2) {
      for (long long y = std::min(y1, y2); y <= std::max(y1, y2); ++y) put_clipped(x1, y, c);
      return;
    }
    const long long dx = x2 - x1;
    const long long m = y2 > y1 ? y2 - y1 : y1 - y2;
    const long long s = y2 > y1 ? 1 : -1;
    // The 3 * dx term adds three quarters before the floor, so the line steps to the next row once
    // the exact offset has a fraction of a quarter or more. With dx = 4 and m = 1 the rows are 0,
    // 1, 1, 1, 1. Exact diagonals take the other branch, where both offsets are equal.
    if (m < dx) {
      for (long long k = 0; k <= dx; ++k) {
        const long long j = floor_div(4 * k * m + 3 * dx, 4 * dx);
        put_clipped(x1 + k, y1 + s * j, c);
      }
    } else {
      for (long long k = 0; k <= m; ++k) {
        const long long i = floor_div(4 * k * dx + 3 * m, 4 * m);
        put_clipped(x1 + i, y1 + s * k, c);
      }
    }
  }

  // Round num/den (den != 0) to the nearest integer, halves upwards.
  static long long round_frac(long long num, long long den) {
    // floor_div needs a positive divisor. For 3 / -2 the signs flip to -3 / 2, and -1.5 rounds up
    // to -1.
    if (den < 0) {
      num = -num;
      den = -den;
    }
    return floor_div(2 * num + den, 2 * den);
  }

  // Moves the ends of the segment onto the screen. False: nothing on it.
  // `sloped_clip` tells whether a sloped line had an end moved (the rounding
  // there is free, so the tests look at such lines more loosely).
  static bool clip(long long& x1, long long& y1, long long& x2, long long& y2, bool* sloped_clip) {
    // Parametric clipping: a point of the segment is start + t * (dx, dy), and each screen edge
    // narrows the allowed range of t. Fractions stay as integer pairs, so only the final placement
    // rounds.
    const long long dx = x2 - x1, dy = y2 - y1;
    // t as a fraction n/d with d > 0; start with [0, 1].
    long long t0n = 0, t0d = 1, t1n = 1, t1d = 1;
    // The value -1 means that no edge has cut this end, so it keeps its given coordinates.
    int t0_axis = -1, t1_axis = -1;  // 0: x decided it, 1: y decided it
    struct C {
      long long p, q;
      int axis;
      long long edge;
    };
    // Each row states p * t <= q for one edge; the left edge, for example, needs x1 + t * dx >= 0,
    // which is -dx * t <= x1.
    const C cs[4] = {{-dx, x1 - 0, 0, 0},
                     {dx, (W - 1) - x1, 0, W - 1},
                     {-dy, y1 - 0, 1, 0},
                     {dy, (H - 1) - y1, 1, H - 1}};
    long long e0 = 0, e1 = 0;
    for (const C& c : cs) {
      // The segment runs parallel to this edge, so it is either wholly outside or not limited by
      // it.
      if (c.p == 0) {
        if (c.q < 0) return false;
        continue;
      }
      long long n = c.q, d = c.p;
      // Positive denominators are what allow the cross-multiplied comparisons below to keep their
      // direction.
      if (d < 0) {
        n = -n;
        d = -d;
      }
      if (c.p < 0) {  // entering: t >= n/d
        // The strict comparison means an end lying exactly on an edge does not count as moved, and
        // at a corner the x edge, tested first, wins the tie.
        if (n * t0d > t0n * d) {
          t0n = n;
          t0d = d;
          t0_axis = c.axis;
          e0 = c.edge;
        }
      } else {  // leaving: t <= n/d
        if (n * t1d < t1n * d) {
          t1n = n;
          t1d = d;
          t1_axis = c.axis;
          e1 = c.edge;
        }
      }
    }
    // The segment would enter after it has left, as when it passes outside a corner.
    if (t0n * t1d > t1n * t0d) return false;
    // Both crossings are computed from the given ends, so these copies are needed once the first
    // placement has overwritten x1 and y1.
    const long long ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    auto place = [&](int axis, long long edge, long long& x, long long& y) {
      if (axis == 0) {
        x = edge;
        // From (-10,0) to (10,5) the cut at x = 0 gives 10 * 5 / 20 = 2.5, rounded to row 3. The
        // exact crossing lies within the screen, so the rounded one does too.
        y = oy1 + round_frac((edge - ox1) * dy, dx);
      } else {
        y = edge;
        x = ox1 + round_frac((edge - oy1) * dx, dy);
      }
    };
    if (t0_axis >= 0) place(t0_axis, e0, x1, y1);
    if (t1_axis >= 0) place(t1_axis, e1, x2, y2);
    if (sloped_clip) *sloped_clip = (dx != 0 && dy != 0) && (t0_axis >= 0 || t1_axis >= 0);
    (void)ox2;
    (void)oy2;
    return true;
  }

  void clipped_line(long long x1, long long y1, long long x2, long long y2, std::uint8_t c) {
    if (!clip(x1, y1, x2, y2, nullptr)) return;
    rule(x1, y1, x2, y2, c);
  }

  void plot(int x, int y, std::optional<int> c) {
    const std::uint8_t col = c ? colour_of(*c) : foreground;
    colour = col;
    set_cursor(x, y);
    put_clipped(x, y, col);
  }

  void line(int x1, int y1, int x2, int y2, std::optional<int> c, int kind) {
    const std::uint8_t col = c ? colour_of(*c) : foreground;
    colour = col;
    set_cursor(x2, y2);
    if (kind == 0) {
      clipped_line(x1, y1, x2, y2, col);
    } else if (kind == 1) {
      // The four sides are clipped separately, so a box partly off the screen still shows the
      // sides that cross it.
      clipped_line(x1, y2, x2, y2, col);
      clipped_line(x1, y1, x2, y1, col);
      clipped_line(x2, y1, x2, y2, col);
      clipped_line(x1, y1, x1, y2, col);
    } else {
      for (long long y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
        if (y < 0 || y >= H) continue;
        // The limits are trimmed to the screen before the unchecked put. A box wholly to one side
        // leaves an empty range.
        for (long long x = std::max<long long>(0, std::min(x1, x2));
             x <= std::min<long long>(W - 1, std::max(x1, x2)); ++x) {
          put(static_cast<long>(x), static_cast<long>(y), col);
        }
      }
    }
  }

  // ---- Ellipse -------------------------------------------------------------

  Fault ellipse(int x0, int y0, float radius, std::optional<int> c, std::optional<float> aspect) {
    // Both refusals come before colour and cursor change. The sign is tested before rounding, so
    // -0.25 is refused although it would round to 0.
    if (radius < 0) return {"Illegal function call"};
    const long long r = round_even(static_cast<double>(radius));
    if (r >= 32768) return {"Overflow"};
    // The squash factor in 256ths, used when no aspect is given.
    long long f = 187;
    bool tall = false;
    if (aspect) {
      const double a = *aspect;
      // Up to 1 the rows are squashed; above 1 the columns are squashed by the inverse, so aspect
      // 2 gives f = 128 with full height.
      if (a <= 1.0) {
        f = round_even(256.0 * a);
      } else {
        f = round_even(256.0 / a);
        tall = true;
      }
    }
    auto sc = [f](long long v) { return floor_div(f * v + 128, 256); };
    const std::uint8_t col = c ? colour_of(*c) : foreground;
    colour = col;
    set_cursor(x0, y0);
    // Midpoint circle: x climbs from 0 while y falls from r, and d decides when y drops. For r = 2
    // the points are (0,2), (1,2) and (2,1), each mirrored eight ways; sc then flattens one axis.
    long long x = 0, y = r, d = 1 - r;
    for (;;) {
      if (!tall) {
        put_clipped(x0 + x, y0 + sc(y), col);
        put_clipped(x0 - x, y0 + sc(y), col);
        put_clipped(x0 + x, y0 - sc(y), col);
        put_clipped(x0 - x, y0 - sc(y), col);
        put_clipped(x0 + y, y0 + sc(x), col);
        put_clipped(x0 - y, y0 + sc(x), col);
        put_clipped(x0 + y, y0 - sc(x), col);
        put_clipped(x0 - y, y0 - sc(x), col);
      } else {
        put_clipped(x0 + sc(y), y0 + x, col);
        put_clipped(x0 - sc(y), y0 + x, col);
        put_clipped(x0 + sc(y), y0 - x, col);
        put_clipped(x0 - sc(y), y0 - x, col);
        put_clipped(x0 + sc(x), y0 + y, col);
        put_clipped(x0 - sc(x), y0 + y, col);
        put_clipped(x0 + sc(x), y0 - y, col);
        put_clipped(x0 - sc(x), y0 - y, col);
      }
      // Tested after drawing, so radius 0 still sets the centre pixel.
      if (x >= y) break;
      if (d < 0) {
        d = d + 2 * x + 3;
      } else {
        d = d + 2 * (x - y) + 5;
        y = y - 1;
      }
      x = x + 1;
    }
    return {};
  }

  // ---- Flood fill ----------------------------------------------------------

  struct Entry {
    // A stretch of n columns starting at column p on row y. Processing it examines the same
    // columns one row further in direction dir.
    long p, y, n;
    int dir;  // -1 up, +1 down
  };
  struct Scan {
    bool found = false;
    // The run found is columns q..e with length R. b_left is what remains of the search window
    // counted from q, and E is where the next search starts.
    long q = 0, e = 0, R = 0, b_left = 0, E = 0;
    bool changed = false;
  };

  std::uint8_t fill_c = 0, border_c = 0;
  std::deque<Entry> queue;
  bool queue_full = false;

  // The result says whether some pixel was not yet in the fill colour. Callers queue follow-up
  // work on it, which keeps finished runs from being spread again.
  bool changed_then_fill(long y, long from, long to) {
    bool changed = false;
    for (long x = from; x <= to; ++x) {
      if (at(x, y) != fill_c) changed = true;
    }
    if (changed) {
      for (long x = from; x <= to; ++x) put(x, y, fill_c);
    }
    return changed;
  }

  // Looks for a non-border pixel in at most b columns starting at xs. The window limits only where
  // a run may begin; once found, the run extends to the next border pixel or the screen edge.
  Scan right_scan(long xs, long y, long b) {
    Scan s;
    long x = xs;
    long looked = 0;
    while (at(x, y) == border_c) {
      ++looked;
      if (x == W - 1 || looked == b) return s;
      ++x;
    }
    s.found = true;
    s.q = x;
    long e = x;
    while (e + 1 <= W - 1 && at(e + 1, y) != border_c) ++e;
    s.e = e;
    s.R = e - s.q + 1;
    s.b_left = b - (s.q - xs);
    s.changed = changed_then_fill(y, s.q, s.e);
    // Normally the border pixel just after the run; at column 639 there is no such column, so it
    // stays on the run's last pixel.
    s.E = (e == W - 1) ? e : e + 1;
    return s;
  }

  struct LeftScan {
    long l = 0, L = 0;
    bool changed = false;
  };
  LeftScan left_scan(long x, long y) {
    LeftScan s;
    // Column x already belongs to the run from right_scan, so this covers only what lies to its
    // left, and length 0 means nothing does.
    if (x == 0 || at(x - 1, y) == border_c) {
      s.l = x;
      return s;
    }
    long l = x - 1;
    while (l - 1 >= 0 && at(l - 1, y) != border_c) --l;
    s.l = l;
    s.L = x - l;
    s.changed = changed_then_fill(y, l, x - 1);
    return s;
  }

  bool push(Entry e) {
    if (queue.size() >= queue_capacity) {
      queue_full = true;
      return false;
    }
    queue.push_back(e);
    return true;
  }

  // False when the queue ran full.
  bool process(const Entry& en) {
    // Leaving the screen at the top or bottom ends this entry normally; false is reserved for a
    // full queue.
    const long y2 = en.y + en.dir;
    if (y2 < 0 || y2 >= H) return true;
    const Scan s = right_scan(en.p, y2, en.n);
    if (!s.found) return true;
    const LeftScan ls = left_scan(s.q, y2);
    // The part sticking out to the left may open onto unfilled area in the row it came from, so it
    // is sent back. When the entry is a whole run, the column just before it is border, so an
    // overhang of one pixel has nothing to find there.
    if (ls.changed && ls.L >= 2) {
      if (!push({ls.l, y2, ls.L, -en.dir})) return false;
    }
    if (ls.changed || s.changed) {
      if (!push({ls.l, y2, ls.L + s.R, en.dir})) return false;
    }
    long x = s.E;
    // Columns of the window still to the right of the run; negative when the run reaches past the
    // window. For window 10..19 and run 12..15, b_left is 8 and R is 4, leaving 4 columns, 16..19.
    long t = s.b_left - s.R;
    if (edge_window_run_end && s.e == W - 1) x = s.e + 1;
    for (;;) {
      if (t == 0 || t == -1) return true;
      if (t <= -2) {
        // The run overshoots to the right, so its end is searched back in the row it came from.
        // With a window ending at 19 and a run ending at 25, t is -6, k is 5 and x is 26, giving
        // columns 21..25; column 20, next to the window, is skipped.
        const long k = -t - 1;
        return push({x - k, y2, k, -en.dir});
      }
      const Scan s2 = right_scan(x, y2, t);
      if (!s2.found) return true;
      // Later runs need no left scan, since the search reached them across a border pixel.
      if (s2.changed) {
        if (!push({s2.q, y2, s2.R, en.dir})) return false;
      }
      x = s2.E;
      if (edge_window_run_end && s2.e == W - 1) x = s2.e + 1;
      t = s2.b_left - s2.R;
    }
  }

  Fault fill_from(long x0, long y0, std::uint8_t fill, std::uint8_t border) {
    fill_c = fill;
    border_c = border;
    queue.clear();
    queue_full = false;
    // A window of one column tests only the seed. If it is border, the fill ends without a fault.
    const Scan s = right_scan(x0, y0, 1);
    if (!s.found) return {};
    const LeftScan ls = left_scan(x0, y0);
    const long n = ls.L + s.R;
    // The downward half waits in the queue while the upward half is processed at once. This order
    // determines how full the queue gets, and so where an overrun stops.
    if (!push({ls.l, y0, n, +1})) return {"Out of memory"};
    if (!process({ls.l, y0, n, -1})) return {"Out of memory"};
    while (!queue.empty()) {
      const Entry e = queue.front();
      queue.pop_front();
      if (!process(e)) return {"Out of memory"};
    }
    return {};
  }

  Fault flood_fill(int x0, int y0, std::optional<int> fill, std::optional<int> border) {
    set_cursor(x0, y0);
    // Off the screen the cursor has already moved, but the drawing colour keeps its old value.
    if (!on(x0, y0)) return {};
    const std::uint8_t f = fill ? colour_of(*fill) : foreground;
    colour = f;
    const std::uint8_t b = border ? colour_of(*border) : f;
    return fill_from(x0, y0, f, b);
  }

  // ---- Pen-command strings -------------------------------------------------

  struct Reader {
    std::string_view t;
    std::size_t i = 0;
    // Next non-blank character, reduced; -1 at the end.
    int next() {
      while (i < t.size() && t[i] == ' ') ++i;
      if (i >= t.size()) return -1;
      // Going through unsigned char keeps bytes from 128 up from turning negative and passing for
      // the end of the text.
      int c = static_cast<unsigned char>(t[i++]);
      // Lower case becomes upper case, but the shift covers all codes from 96, so '{' is read as
      // '['.
      if (c >= 96) c -= 32;
      return c;
    }
    void unread() { --i; }  // only right after a successful next()
  };

  static bool letter(int c) { return c >= 'A' && c <= 'Z'; }

  // Reads a number starting with the character c already taken.
  static bool number_from(Reader& rd, int c, std::int16_t& out, Fault& fault) {
    // The recursion accepts repeated signs, so "--5" is 5. A sign at the end of the text is
    // refused.
    if (c == '+' || c == '-') {
      const int n = rd.next();
      if (n < 0) {
        fault = {"Illegal function call"};
        return false;
      }
      std::int16_t v = 0;
      if (!number_from(rd, n, v, fault)) return false;
      out = c == '-' ? wrap16(-static_cast<long long>(v)) : v;
      return true;
    }
    std::int16_t v = 0;
    int digits = 0;
    for (;;) {
      if (c >= '0' && c <= '9') {
        if (digits == 5) {  // a fifth digit followed by anything at all
          fault = {"Illegal function call"};
          return false;
        }
        // Wrapping happens at each digit, so "65535" reads as -1.
        v = wrap16(static_cast<long long>(v) * 10 + (c - '0'));
        ++digits;
        // next skips blanks, so "1 2" is the number 12. Five digits are accepted only when the
        // text ends here.
        c = rd.next();
        if (c < 0) break;
        continue;
      }
      if (digits == 5) {
        fault = {"Illegal function call"};
        return false;
      }
      // A ';' is consumed as a terminator; other characters go back for the caller. A first
      // character that is no digit yields 0, so "U;" moves by 0 while a bare "U" moves by 1.
      if (c != ';') rd.unread();
      break;
    }
    out = v;
    return true;
  }

  // A required number that may not be missing at the end of the text.
  static bool required_number(Reader& rd, std::int16_t& out, Fault& fault) {
    const int c = rd.next();
    if (c < 0) {
      fault = {"Illegal function call"};
      return false;
    }
    return number_from(rd, c, out, fault);
  }

  // Set by B and N and cleared by the next move; commands in between, such as C, leave them in
  // force.
  bool pen_up = false, ret = false;

  void move_to(long long nx, long long ny, std::uint8_t nrx, std::uint8_t nry) {
    // Must run before the cursor is updated, since the line starts at the old position.
    if (!pen_up) clipped_line(cx, cy, nx, ny, colour);
    if (!ret) {
      cx = wrap16(nx);
      cy = wrap16(ny);
      rem_x = nrx;
      rem_y = nry;
    }
    pen_up = ret = false;
  }

  void relative(std::int16_t dx, std::int16_t dy) {
    // Scale counts in quarters, and 0 means no scaling. The product wraps before the division:
    // 20000 * 8 wraps to 28928 and gives 7232. The division truncates, so -3 at scale 1 becomes 0.
    if (scale != 0) {
      dx = static_cast<std::int16_t>(wrap16(static_cast<long long>(dx) * scale) / 4);
      dy = static_cast<std::int16_t>(wrap16(static_cast<long long>(dy) * scale) / 4);
    }
    if (!rotated) {
      move_to(wrap16(cx + dx), wrap16(cy + dy), rem_x, rem_y);
      return;
    }
    const long long X =
        round_even(256.0 * (static_cast<double>(dx) * rc + static_cast<double>(dy) * rv));
    const long long Y =
        round_even(256.0 * (static_cast<double>(dy) * rc + static_cast<double>(dx) * ru));
    // Position and offset are added in 256ths, so fractions carry over from move to move. Column
    // 100 with remainder 128 plus 200 is 25928, which is column 101 with remainder 72. Flooring
    // keeps the remainder in 0..255 for negative positions too.
    const long long sx = 256LL * cx + rem_x + X;
    const long long sy = 256LL * cy + rem_y + Y;
    move_to(wrap16(floor_div(sx, 256)), wrap16(floor_div(sy, 256)),
            static_cast<std::uint8_t>(sx - 256 * floor_div(sx, 256)),
            static_cast<std::uint8_t>(sy - 256 * floor_div(sy, 256)));
  }

  void set_angle(int a) {
    // state_diff compares the resulting floats for exact equality, so the precision of each step
    // here matters.
    const double t = static_cast<double>(a) * static_cast<double>(0.017453292F);
    // The row to column ratio, the same 187/256 as the default ellipse. At 90 degrees "R100" turns
    // into a move of about 73 rows upwards.
    const double K = 187.0 / 256.0;
    rc = static_cast<float>(std::cos(t));
    ru = static_cast<float>(-std::sin(t) * K);
    rv = static_cast<float>(std::sin(t) / K);
    rotated = true;
  }

  Fault macro(std::string_view text) {
    Reader rd{text};
    Fault fault;
    // Only these two flags start afresh with each string; scale, rotation and colour carry over
    // from earlier ones.
    pen_up = ret = false;
    for (;;) {
      const int c = rd.next();
      if (c < 0) return {};
      switch (c) {
        case 'U':
        case 'D':
        case 'L':
        case 'R':
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case 'C':
        case 'S':
        case 'A': {
          std::int16_t n = 1;
          const int p = rd.next();
          bool absent = false;
          if (p < 0) {
            absent = true;
          } else if (letter(p)) {
            // A letter starts the next command, so "UR5" is U with the default 1, then R5.
            absent = true;
            rd.unread();
          } else if (!number_from(rd, p, n, fault)) {
            return fault;
          }
          if (absent && (c == 'C' || c == 'S' || c == 'A')) return {"Illegal function call"};
          const std::int16_t m = wrap16(-static_cast<long long>(n));
          switch (c) {
            case 'U': relative(0, m); break;
            case 'D': relative(0, n); break;
            case 'L': relative(m, 0); break;
            case 'R': relative(n, 0); break;
            case 'E': relative(n, m); break;
            case 'F': relative(n, n); break;
            case 'G': relative(m, n); break;
            case 'H': relative(m, m); break;
            // Only the low byte counts: 256 selects colour 0, and -1 becomes 255, which is limited
            // to 15.
            case 'C': colour = colour_of(n & 0xFF); break;
            case 'S':
              if (n < 1 || n > 255) return {"Illegal function call"};
              scale = static_cast<std::uint8_t>(n);
              break;
            case 'A':
              // The low byte is tested, so 257 is accepted as 1, a quarter turn.
              if ((n & 0xFF) > 3) return {"Illegal function call"};
              set_angle(90 * (n & 0xFF));
              break;
          }
          break;
        }
        case 'B': pen_up = true; break;
        case 'N': ret = true; break;
        case 'M': {
          const int s = rd.next();
          if (s < 0) return {"Illegal function call"};
          // The sign of the first number alone makes the move relative: "M+10,5" is an offset,
          // "M10,-5" an absolute position.
          const bool rel = s == '+' || s == '-';
          std::int16_t x = 0, y = 0;
          if (!number_from(rd, s, x, fault)) return fault;
          if (rd.next() != ',') return {"Illegal function call"};
          if (!required_number(rd, y, fault)) return fault;
          if (rel) {
            relative(x, y);
          } else {
            // An absolute move puts the remainders back to the middle, unless N keeps the cursor
            // where it is.
            const bool moves = !ret;
            move_to(x, y, moves ? 128 : rem_x, moves ? 128 : rem_y);
          }
          break;
        }
        case 'P': {
          std::int16_t p = 0, b = 0;
          if (!required_number(rd, p, fault)) return fault;
          if (rd.next() != ',') return {"Illegal function call"};
          if (!required_number(rd, b, fault)) return fault;
          colour = colour_of(p & 0xFF);
          const std::uint8_t bc = colour_of(b & 0xFF);
          // Calls fill_from directly, so cursor and remainders stay as they are. The new drawing
          // colour holds even when the cursor is off the screen and no fill takes place.
          if (on(cx, cy)) {
            Fault f = fill_from(cx, cy, colour, bc);
            if (!f.name.empty()) return f;
          }
          break;
        }
        case 'T': {
          if (rd.next() != 'A') return {"Illegal function call"};
          std::int16_t n = 0;
          if (!required_number(rd, n, fault)) return fault;
          int a = n;
          // Accepts -360..360: -90 becomes 270, while -400 becomes -40 and is refused.
          if (a < 0) a += 360;
          if (a < 0 || a > 360) return {"Illegal function call"};
          set_angle(a);
          break;
        }
        // This includes a ';' with no number before it, as in "B;".
        default: return {"Illegal function call"};
      }
    }
  }
};

}  // namespace ref_model

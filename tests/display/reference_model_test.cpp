// Differential tests: the Display against the plain model of the drawing
// rules in reference_model.h, on random and hand-made screens and arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "display/display.h"
#include "display/number_format.h"
#include "tests/display/reference_model.h"
#include "tests/support/headless_display.h"

namespace {

using display::Display;
using display::Shape;
using ref_model::Model;

// Describes the first few pixels where the display and the model differ.
std::string pixel_diff(const Display& d, const Model& m) {
  if (std::equal(d.pixels().begin(), d.pixels().end(), m.px.begin())) return "";
  std::ostringstream out;
  int wrong = 0;
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = 0; x < display::kWidth; ++x) {
      const int got = d.pixel(x, y);
      const int want = m.at(x, y);
      if (got == want) continue;
      if (++wrong <= 8)
        out << "pixel (" << x << "," << y << ") got " << got << " want " << want << "\n";
    }
  }
  if (wrong > 8) out << "... " << wrong << " pixels differ\n";
  return out.str();
}

std::string state_diff(const Display& d, const Model& m) {
  std::ostringstream out;
  const auto& c = d.cursor();
  if (c.x != m.cx || c.y != m.cy)
    out << "cursor got (" << c.x << "," << c.y << ") want (" << m.cx << "," << m.cy << ")\n";
  if (c.sub_x != m.rem_x || c.sub_y != m.rem_y) {
    out << "remainders got (" << int{c.sub_x} << "," << int{c.sub_y} << ") want (" << int{m.rem_x}
        << "," << int{m.rem_y} << ")\n";
  }
  if (d.drawing_colour() != m.colour)
    out << "drawing colour got " << int{d.drawing_colour()} << " want " << int{m.colour} << "\n";
  const auto& ms = d.macro_state();
  if (ms.scale != m.scale) out << "scale got " << int{ms.scale} << " want " << int{m.scale} << "\n";
  if (ms.rotated != m.rotated) out << "rotated got " << ms.rotated << " want " << m.rotated << "\n";
  if (m.rotated && ms.rotated &&
      (ms.cosine != m.rc || ms.y_per_dx != m.ru || ms.x_per_dy != m.rv)) {
    out << "rotation got " << ms.cosine << "," << ms.y_per_dx << "," << ms.x_per_dy << " want "
        << m.rc << "," << m.ru << "," << m.rv << "\n";
  }
  return out.str();
}

template <typename F>
std::string run_display(F&& f) {
  try {
    f();
  } catch (const display::Error& e) {
    return e.what();
  }
  return "";
}

class Differential : public ::testing::Test {
 protected:
  // Starts the model from the display's screen and states.
  void sync() {
    m.px.assign(d.pixels().begin(), d.pixels().end());
    m.foreground = d.foreground();
    m.colour = d.drawing_colour();
    m.cx = d.cursor().x;
    m.cy = d.cursor().y;
    m.rem_x = d.cursor().sub_x;
    m.rem_y = d.cursor().sub_y;
    m.scale = d.macro_state().scale;
    m.rotated = d.macro_state().rotated;
    m.rc = d.macro_state().cosine;
    m.ru = d.macro_state().y_per_dx;
    m.rv = d.macro_state().x_per_dy;
  }

  // Empty when the display and the model agree on everything.
  std::string compare(const std::string& got_error, const ref_model::Fault& want_error) {
    std::string out;
    if (got_error != want_error.name)
      out += "error got \"" + got_error + "\" want \"" + want_error.name + "\"\n";
    return out + state_diff(d, m) + pixel_diff(d, m);
  }

  test_support::HeadlessDisplay machine;
  Display& d = machine.display();
  Model m;
};

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A coordinate: mostly on or near the screen, sometimes far off it.
int coord(std::mt19937& rng, int size) {
  switch (pick(rng, 0, 9)) {
    case 0: return pick(rng, -32768, 32767);
    case 1:
    case 2: return pick(rng, -300, size + 300);
    case 3: return pick(rng, 0, 1) ? pick(rng, -2, 1) : pick(rng, size - 2, size + 1);
    default: return pick(rng, 0, size - 1);
  }
}

// ---- Lines, boxes and points ------------------------------------------------

TEST_F(Differential, LinesBoxesAndPointsMatchTheModel) {
  std::mt19937 rng(20240611);
  int checked = 0;
  for (int round = 0; round < 3000; ++round) {
    d.clear();
    sync();
    const int x1 = coord(rng, 640), y1 = coord(rng, 350);
    int x2 = coord(rng, 640), y2 = coord(rng, 350);
    if (pick(rng, 0, 4) == 0) {  // exact diagonals and short slopes
      const int len = pick(rng, -400, 400);
      x2 = std::clamp(x1 + len, -32768, 32767);
      y2 = std::clamp(y1 + (pick(rng, 0, 1) ? len : -len) / pick(rng, 1, 3), -32768, 32767);
    }
    const std::optional<int> colour =
        pick(rng, 0, 3) ? std::optional<int>(pick(rng, 0, 255)) : std::nullopt;
    const int kind = pick(rng, 0, 3);  // 3: a point
    std::string got;
    if (kind == 3) {
      got = run_display([&] { d.plot(x1, y1, colour); });
      m.plot(x1, y1, colour);
    } else {
      got = run_display([&] { d.line(x1, y1, x2, y2, colour, static_cast<Shape>(kind)); });
      m.line(x1, y1, x2, y2, colour, kind);
    }
    // The rounding where a sloped line is cut at the screen edge is free:
    // such lines only have to agree on the pixels away from the cut.
    long long a = x1, b = y1, c = x2, e = y2;
    bool sloped_clip = false;
    const bool visible = Model::clip(a, b, c, e, &sloped_clip);
    if (kind == 0 && visible && sloped_clip) continue;
    ++checked;
    const std::string diff = compare(got, {});
    ASSERT_TRUE(diff.empty()) << "kind " << kind << " (" << x1 << "," << y1 << ")-(" << x2 << ","
                              << y2 << ") colour " << (colour ? std::to_string(*colour) : "none")
                              << "\n"
                              << diff;
  }
  EXPECT_GT(checked, 2000);
}

// A sloped line cut at the screen edge: its pixels lie on the model's line
// to within one pixel, and it still runs edge to edge.
TEST_F(Differential, ClippedSlopedLinesStayOnTheLine) {
  std::mt19937 rng(77);
  for (int round = 0; round < 1500; ++round) {
    const int x1 = coord(rng, 640), y1 = coord(rng, 350), x2 = coord(rng, 640),
              y2 = coord(rng, 350);
    long long a = x1, b = y1, c = x2, e = y2;
    bool sloped_clip = false;
    if (!Model::clip(a, b, c, e, &sloped_clip) || !sloped_clip) continue;
    d.clear();
    sync();
    d.line(x1, y1, x2, y2, 9);
    // Every drawn pixel is within one pixel of the exact line, and the model's
    // clipped ends (rounded) are drawn or have a drawn neighbour.
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (d.pixel(x, y) == 0) continue;
        const double cross =
            static_cast<double>(x2 - x1) * (y - y1) - static_cast<double>(y2 - y1) * (x - x1);
        const double dist = std::abs(cross) / std::hypot(double(x2 - x1), double(y2 - y1));
        ASSERT_LE(dist, 1.5) << "pixel (" << x << "," << y << ") off the line (" << x1 << "," << y1
                             << ")-(" << x2 << "," << y2 << ")";
      }
    }
    for (auto [px, py] : {std::pair{a, b}, std::pair{c, e}}) {
      bool near = false;
      for (long long yy = py - 1; yy <= py + 1; ++yy) {
        for (long long xx = px - 1; xx <= px + 1; ++xx) {
          if (Model::on(xx, yy) && d.pixel(int(xx), int(yy)) != 0) near = true;
        }
      }
      ASSERT_TRUE(near) << "end (" << px << "," << py << ") of (" << x1 << "," << y1 << ")-(" << x2
                        << "," << y2 << ") not drawn";
    }
  }
}

// ---- Ellipses -----------------------------------------------------------------

TEST_F(Differential, EllipsesMatchTheModel) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 2500; ++round) {
    d.clear();
    sync();
    const int x = coord(rng, 640), y = coord(rng, 350);
    float radius = 0;
    switch (pick(rng, 0, 5)) {
      case 0: radius = static_cast<float>(pick(rng, 0, 40)) + 0.5F; break;  // halves go to even
      case 1: radius = static_cast<float>(pick(rng, 0, 800)); break;
      case 2: radius = std::uniform_real_distribution<float>(0, 400)(rng); break;
      case 3: radius = static_cast<float>(pick(rng, -3, 3)) * 0.25F; break;
      case 4: radius = static_cast<float>(pick(rng, 32700, 32800)) - 0.5F; break;
      default: radius = static_cast<float>(pick(rng, 0, 30)); break;
    }
    std::optional<float> aspect;
    switch (pick(rng, 0, 6)) {
      case 0: break;
      case 1: aspect = 0.4F; break;
      case 2: aspect = static_cast<float>(pick(rng, 0, 512)) / 512.0F; break;  // 256 a on halves
      case 3: aspect = std::uniform_real_distribution<float>(0, 1)(rng); break;
      case 4: aspect = std::uniform_real_distribution<float>(1, 12)(rng); break;
      case 5: aspect = 256.0F / (static_cast<float>(pick(rng, 1, 300)) + 0.5F); break;
      default: aspect = static_cast<float>(pick(rng, 1, 8)); break;
    }
    if (radius > 2000 && (x < -1000 || x > 1640)) radius = 100;  // keep the run short
    const std::optional<int> colour =
        pick(rng, 0, 3) ? std::optional<int>(pick(rng, 0, 20)) : std::nullopt;
    const std::string got = run_display([&] { d.ellipse(x, y, radius, colour, aspect); });
    const ref_model::Fault want = m.ellipse(x, y, radius, colour, aspect);
    const std::string diff = compare(got, want);
    ASSERT_TRUE(diff.empty()) << "ellipse (" << x << "," << y << ") r " << radius << " aspect "
                              << (aspect ? std::to_string(*aspect) : "none") << "\n"
                              << diff;
  }
}

// ---- Flood fill -----------------------------------------------------------------

// Colours of a fill screen: border, fill and two others.
struct FillColours {
  int border, fill, other1, other2;
};

struct Region {
  int x1, y1, x2, y2;
};

// Draws a random screen for a fill: a region with noise and shapes in it.
Region random_fill_screen(Display& d, std::mt19937& rng, const FillColours& c) {
  d.clear();
  // 0, 2: specks of the border and the fill colour; 1: of all four colours;
  // 3: the whole screen, sparse; 4: a maze of border specks at the right edge.
  const int style = pick(rng, 0, 9) == 0 ? 3 : pick(rng, 0, 3) == 0 ? 4 : pick(rng, 0, 2);
  int x1 = pick(rng, 0, 600), y1 = pick(rng, 0, 320);
  int x2 = std::min(639, x1 + pick(rng, 3, 90)), y2 = std::min(349, y1 + pick(rng, 3, 60));
  if (pick(rng, 0, 2) == 0) x2 = 639;  // the right edge of the screen
  if (pick(rng, 0, 4) == 0) x1 = 0;
  if (style == 3) x1 = 0, y1 = 0, x2 = 639, y2 = 349;
  if (style == 4) x2 = 639;
  d.line(0, 0, 639, 349, c.other1, Shape::FilledBox);
  d.line(x1, y1, x2, y2, pick(rng, 0, 1) ? c.fill : c.other2, Shape::FilledBox);
  d.line(x1 - 1, y1 - 1, x2 + 1, y2 + 1, c.border, Shape::Outline);
  const int area = (x2 - x1 + 1) * (y2 - y1 + 1);
  const int dots = style == 3   ? 6000
                   : style == 4 ? area * pick(rng, 25, 40) / 100
                                : area * pick(rng, 5, 45) / 100;
  const int palette[4] = {c.border, c.fill, c.other1, c.other2};
  for (int i = 0; i < dots; ++i) {
    d.plot(pick(rng, x1, x2), pick(rng, y1, y2),
           style == 4 ? palette[0] : palette[pick(rng, 0, style == 1 ? 3 : 1)]);
  }
  const int shapes = pick(rng, 0, 6);
  for (int i = 0; i < shapes; ++i) {
    const int sx = pick(rng, x1, x2), sy = pick(rng, y1, y2);
    switch (pick(rng, 0, 3)) {
      case 0:
        d.ellipse(sx, sy, static_cast<float>(pick(rng, 1, 40)), c.border,
                  pick(rng, 0, 1) ? 0.4F : 1.7F);
        break;
      case 1: d.line(sx, sy, pick(rng, x1, x2), pick(rng, y1, y2), c.border); break;
      case 2:
        d.line(sx, sy, pick(rng, x1, x2), pick(rng, y1, y2), palette[pick(rng, 0, 3)],
               Shape::FilledBox);
        break;
      default:
        d.line(sx, sy, pick(rng, x1, x2), pick(rng, y1, y2), c.border, Shape::Outline);
        break;
    }
  }
  return {x1, y1, x2, y2};
}

// The fill's back-search after a run that reaches column 639: the end
// position there is the run's last column, so the window of k columns ends
// one column short of the run, at column 638, and a lone pixel at column 639
// that only the back-search reaches stays unfilled. The display keeps that
// rule; the model can also search the run's last k columns instead, and
// FillBackSearchAtTheRightEdge shows the case where the two part.
constexpr bool kBackSearchEndsAtRun = false;

TEST_F(Differential, FloodFillsMatchTheModel) {
  std::mt19937 rng(1999);
  int edge_cases = 0;
  for (int round = 0; round < 3000; ++round) {
    FillColours c{pick(rng, 0, 15), pick(rng, 0, 15), pick(rng, 0, 15), pick(rng, 0, 15)};
    if (pick(rng, 0, 5) == 0) c.fill = c.border;
    const Region r = random_fill_screen(d, rng, c);
    // Mostly inside the region; now and then anywhere, also off the screen.
    int x = pick(rng, r.x1, r.x2), y = pick(rng, r.y1, r.y2);
    if (pick(rng, 0, 20) == 0) x = coord(rng, 640), y = coord(rng, 350);
    std::optional<int> fill = c.fill, border = c.border;
    switch (pick(rng, 0, 9)) {
      case 0:
        fill.reset();
        border.reset();
        break;
      case 1: border.reset(); break;
      case 2: fill = c.fill + 16 * pick(rng, 1, 15); break;  // 16..255 are 15
      default: break;
    }
    sync();
    const std::string got = run_display([&] { d.flood_fill(x, y, fill, border); });
    Model literal = m;
    m.edge_window_run_end = kBackSearchEndsAtRun;
    const ref_model::Fault want = m.flood_fill(x, y, fill, border);
    literal.flood_fill(x, y, fill, border);
    if (literal.px != m.px) ++edge_cases;
    const std::string diff = compare(got, want);
    ASSERT_TRUE(diff.empty()) << "round " << round << " fill at (" << x << "," << y << ") fill "
                              << (fill ? std::to_string(*fill) : "none") << " border "
                              << (border ? std::to_string(*border) : "none") << "\n"
                              << diff;
  }
  // How often the literal back-search at the right edge would have filled
  // differently (rare: about one maze fill at the edge in sixty).
  RecordProperty("right_edge_cases", edge_cases);
}

TEST_F(Differential, FillBackSearchAtTheRightEdge) {
  // In colour 4 (the border) but for: the seed's run 630..635 on row 100, the
  // run 630..639 below it on row 101, and the lone pixel (639, 100), which
  // only the back-search from row 101 into row 100 can reach.
  d.line(620, 98, 639, 103, 4, Shape::FilledBox);
  d.line(630, 100, 635, 100, 0);
  d.line(630, 101, 639, 101, 0);
  d.plot(639, 100, 0);
  sync();
  Model literal = m;
  Model run_end = m;
  run_end.edge_window_run_end = true;
  literal.flood_fill(632, 100, 2, 4);
  run_end.flood_fill(632, 100, 2, 4);
  EXPECT_EQ(literal.at(639, 100), 0);  // the literal window is 636..638, all border
  EXPECT_EQ(run_end.at(639, 100), 2);  // the run's last three columns, 637..639
  d.flood_fill(632, 100, 2, 4);
  const Model& want = kBackSearchEndsAtRun ? run_end : literal;
  EXPECT_TRUE(pixel_diff(d, want).empty()) << pixel_diff(d, want);
}

// A full queue stops the fill with what it has filled so far.
TEST_F(Differential, FillThatOverrunsTheQueue) {
  std::mt19937 rng(5);
  int overruns = 0;
  for (int round = 0; round < 10; ++round) {
    d.clear();
    // Bricks: border pixels every fourth column, shifted by two on every
    // other row, here and there one missing or one more. Every brick starts
    // a chain of back-searches and the chains pile up in the queue.
    for (int y = 0; y < 350; ++y) {
      for (int x = (y % 2 == 0) ? 0 : 2; x < 640; x += 4) {
        if (pick(rng, 0, 60) != 0) d.plot(x, y, 4);
      }
    }
    for (int i = 0; i < 300; ++i) d.plot(pick(rng, 0, 639), pick(rng, 0, 349), 4);
    const int sx = pick(rng, 0, 639), sy = pick(rng, 0, 349);
    sync();
    const std::string got = run_display([&] { d.flood_fill(sx, sy, 2, 4); });
    m.edge_window_run_end = kBackSearchEndsAtRun;
    m.queue_capacity = Display::kFillQueueCapacity;
    const ref_model::Fault want = m.flood_fill(sx, sy, 2, 4);
    const std::string diff = compare(got, want);
    ASSERT_TRUE(diff.empty()) << "round " << round << "\n" << diff;
    overruns += want.name == "Out of memory";
  }
  EXPECT_GT(overruns, 0);
}

// ---- Pen-command strings ------------------------------------------------------------

std::string random_macro(std::mt19937& rng) {
  static const char* const pieces[] = {
      "U",   "D",   "L",   "R",   "E",    "F",     "G",     "H",     "u",     "d",     "l",
      "r",   "e",   "f",   "g",   "h",    "B",     "N",     "b",     "n",     "C",     "c",
      "P",   "p",   "S",   "s",   "A",    "a",     "T",     "TA",    "ta",    "M",     "m",
      "+",   "-",   ",",   ";",   " ",    " ",     "  ",    "\t",    "Z",     "@",     "[",
      "0",   "1",   "2",   "3",   "5",    "7",     "9",     "10",    "15",    "40",    "99",
      "255", "256", "360", "361", "4096", "32767", "32768", "65535", "12345", "99999", "123456"};
  const int n = pick(rng, 0, 14);
  std::string s;
  for (int i = 0; i < n; ++i) s += pieces[pick(rng, 0, static_cast<int>(std::size(pieces)) - 1)];
  return s;
}

// Readable, mostly valid strings: a command and a number, with blanks.
std::string tame_macro(std::mt19937& rng) {
  static const char* const commands[] = {"U", "D",  "L",  "R",  "E",   "F",  "G",
                                         "H", "BR", "NU", "M",  "M+",  "M-", "C",
                                         "P", "S",  "A",  "TA", "TA-", "BM", "NM+"};
  std::string s;
  const int n = pick(rng, 1, 8);
  for (int i = 0; i < n; ++i) {
    const std::string c = commands[pick(rng, 0, static_cast<int>(std::size(commands)) - 1)];
    s += c;
    if (c == "C")
      s += std::to_string(pick(rng, 0, 20));
    else if (c == "P")
      s += std::to_string(pick(rng, 0, 16)) + "," + std::to_string(pick(rng, 0, 16));
    else if (c == "S")
      s += std::to_string(pick(rng, 1, 12));
    else if (c == "A")
      s += std::to_string(pick(rng, 0, 3));
    else if (c.rfind("TA", 0) == 0)
      s += std::to_string(pick(rng, 0, 360));
    else if (c.find('M') != std::string::npos)
      s += std::to_string(pick(rng, 0, 700)) + "," + std::to_string(pick(rng, -20, 400));
    else if (pick(rng, 0, 4))
      s += std::to_string(pick(rng, 0, 120));
    if (pick(rng, 0, 2) == 0) s += ' ';
  }
  return s;
}

TEST_F(Differential, MacroStringsMatchTheModel) {
  std::mt19937 rng(31337);
  int refused = 0, rotated = 0;
  for (int round = 0; round < 4000; ++round) {
    if (round % 5 == 0) {
      d.clear();
      // Some borders for the fill commands to stop at.
      for (int i = 0; i < 4; ++i) {
        d.line(pick(rng, 0, 639), pick(rng, 0, 349), pick(rng, 0, 639), pick(rng, 0, 349),
               pick(rng, 0, 16), Shape::Outline);
      }
      d.plot(coord(rng, 640), coord(rng, 350), pick(rng, 0, 15));
    }
    const std::string text = pick(rng, 0, 1) ? random_macro(rng) : tame_macro(rng);
    sync();
    m.edge_window_run_end = kBackSearchEndsAtRun;
    const std::string got = run_display([&] { d.draw_macro(text); });
    const ref_model::Fault want = m.macro(text);
    const std::string diff = compare(got, want);
    ASSERT_TRUE(diff.empty()) << "round " << round << " string \"" << text << "\"\n" << diff;
    refused += !want.name.empty();
    rotated += m.rotated;
  }
  // Both the refusals and the rotated moves are well represented.
  EXPECT_GT(refused, 800);
  EXPECT_LT(refused, 3200);
  EXPECT_GT(rotated, 800);
}

// ---- Number formats ---------------------------------------------------------------

// The printed form of a double by the 16-digit rule, written out plainly.
std::string model_number(double v) {
  if (v == 0) return " 0 ";
  std::string out = v < 0 ? "-" : " ";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15e", std::abs(v));
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int x = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int e = x + 1 - n;
  if (std::abs(e) <= 16 && n + e <= 16) {
    if (n + e <= 0) {
      out += "." + std::string(static_cast<std::size_t>(-(n + e)), '0') + digits;
    } else if (e >= 0) {
      out += digits + std::string(static_cast<std::size_t>(e), '0');
    } else {
      const int whole = n + e;
      out += digits.substr(0, static_cast<std::size_t>(whole)) + "." +
             digits.substr(static_cast<std::size_t>(whole));
    }
  } else {
    out += digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    const int ex = n + e - 1;
    std::snprintf(buf, sizeof buf, "D%c%02d", ex < 0 ? '-' : '+', std::abs(ex));
    out += buf;
  }
  return out + " ";
}

TEST(NumberFormatDifferential, DoublesMatchTheSixteenDigitRule) {
  std::mt19937_64 rng(8);
  const double fixed[] = {0.05,
                          1.5e20,
                          1e16,
                          1e15,
                          9999999999999999.0,
                          1e-16,
                          1e-17,
                          0.1,
                          1.0 / 3,
                          2.0 / 3,
                          123.456,
                          1e300,
                          1e-300,
                          5e-324,
                          0.5,
                          100,
                          12345678901234567.0,
                          0.000123};
  for (double v : fixed) {
    EXPECT_EQ(display::format_number(v), model_number(v)) << v;
    EXPECT_EQ(display::format_number(-v), model_number(-v)) << -v;
  }
  for (int i = 0; i < 4000; ++i) {
    double v = 0;
    switch (i % 4) {
      case 0:
        v = std::bit_cast<double>((rng() & ~(0x7FFULL << 52)) | ((rng() % 2046 + 1) << 52));
        break;
      case 1:
        v = static_cast<double>(static_cast<long long>(rng() % 100000000000000000ULL)) /
            std::pow(10.0, double(rng() % 20));
        break;
      case 2:
        v = std::ldexp(static_cast<double>(rng() % 10000), static_cast<int>(rng() % 120) - 60);
        break;
      default: v = static_cast<double>(static_cast<long long>(rng() % 40000000000000000ULL)); break;
    }
    ASSERT_EQ(display::format_number(v), model_number(v)) << std::hexfloat << v;
  }
}

}  // namespace

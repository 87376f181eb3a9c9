// Drawing macro strings: pen commands run from the graphics cursor.
//
// Each command is carried out as soon as it has been read; a fault throws
// from the middle of the string and leaves everything done so far in place.
// Numbers, lengths and pen coordinates are 16-bit and wrap around, so all
// arithmetic on them goes through std::uint16_t.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/display.h"
#include "display/numeric.h"

namespace display {
namespace {

// Character codes after folding; codes of 128 and above are kept as they are
// and so match no letter, digit or sign of the format.
constexpr int kBlank = 32;

constexpr bool is_letter(int c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

std::int16_t wrap16(long long value) {
  return static_cast<std::int16_t>(value);
}

// The text with its read position. Every read skips blanks (code 32 only);
// codes 96 to 127 read as the code 32 lower, so lower case is upper case.
class MacroReader {
 public:
  explicit MacroReader(std::string_view text) : text_(text) {}

  // The next character that is not a blank, without taking it.
  std::optional<int> peek() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) == kBlank) ++pos_;
    if (pos_ == text_.size()) return std::nullopt;
    const int code = static_cast<unsigned char>(text_[pos_]);
    return code >= 96 && code < 128 ? code - 32 : code;
  }
  std::optional<int> next() {
    const std::optional<int> c = peek();
    if (c) ++pos_;
    return c;
  }
  // A character the command still needs: the text must not end here.
  int next_required() {
    const std::optional<int> c = next();
    if (!c) fail(kIllegalFunctionCall);
    return *c;
  }
  int peek_required() {
    const std::optional<int> c = peek();
    if (!c) fail(kIllegalFunctionCall);
    return *c;
  }

  // Signs, then up to four digits (five when only blanks follow), then an
  // optional ";". A number that starts with anything else is 0 and leaves
  // that character for what follows.
  std::uint16_t number() {
    bool negative = false;
    int c = peek_required();
    while (c == '+' || c == '-') {
      if (c == '-') negative = !negative;
      ++pos_;
      c = peek_required();
    }
    std::uint16_t value = 0;
    int digits = 0;
    while (is_digit(c)) {
      ++pos_;
      value = static_cast<std::uint16_t>(value * 10U + static_cast<unsigned>(c - '0'));
      ++digits;
      const std::optional<int> following = peek();
      if (!following) return negative ? static_cast<std::uint16_t>(0U - value) : value;
      if (digits == 5) fail(kIllegalFunctionCall);
      c = *following;
    }
    if (c == ';') ++pos_;
    return negative ? static_cast<std::uint16_t>(0U - value) : value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A rotated step in 1/256 pixel. The factors are 16-bit lengths and
// coefficients below 2 in size, so the result fits easily.
long long steps_of(double exact) {
  return static_cast<long long>(round_half_even(exact));
}

}  // namespace

class MacroInterpreter {
 public:
  MacroInterpreter(Display& display, std::string_view text) : d_(display), in_(text) {}

  void run() {
    while (const std::optional<int> command = in_.next()) {
      switch (*command) {
        case 'U': move_by(0, -1, length()); break;
        case 'D': move_by(0, 1, length()); break;
        case 'L': move_by(-1, 0, length()); break;
        case 'R': move_by(1, 0, length()); break;
        case 'E': move_by(1, -1, length()); break;
        case 'F': move_by(1, 1, length()); break;
        case 'G': move_by(-1, 1, length()); break;
        case 'H': move_by(-1, -1, length()); break;
        case 'M': move_command(); break;
        case 'B': pen_up_ = true; break;
        case 'N': stay_ = true; break;
        case 'C': d_.select_colour(colour(required_number())); break;
        case 'P': fill_command(); break;
        case 'S': scale_command(); break;
        case 'A': right_angle_command(); break;
        case 'T': turn_command(); break;
        default: fail(kIllegalFunctionCall);
      }
    }
  }

 private:
  // The number of a one-number command, or nothing when the text ends or a
  // letter (the next command) follows.
  std::optional<std::uint16_t> optional_number() {
    const std::optional<int> c = in_.peek();
    if (!c || is_letter(*c)) return std::nullopt;
    return in_.number();
  }
  std::uint16_t length() { return optional_number().value_or(1); }
  std::uint16_t required_number() {
    const std::optional<std::uint16_t> n = optional_number();
    if (!n) fail(kIllegalFunctionCall);
    return *n;
  }
  // Two numbers with a "," between them, for "M" and "P".
  std::uint16_t comma() {
    if (in_.next_required() != ',') fail(kIllegalFunctionCall);
    return in_.number();
  }

  std::uint8_t colour(std::uint16_t n) const {
    return d_.colour_argument(static_cast<int>(n & 0xFFU));
  }

  // A relative move by (ux, uy) times n: scaled, then turned if a rotation
  // is set, else added to the pen with the remainders left alone.
  void move_by(int ux, int uy, std::uint16_t n) {
    const auto step = [n](int unit) {
      return static_cast<std::uint16_t>(unit < 0 ? 0U - n : unit > 0 ? n : 0U);
    };
    relative_move(static_cast<std::int16_t>(step(ux)), static_cast<std::int16_t>(step(uy)));
  }

  void relative_move(std::int16_t dx, std::int16_t dy) {
    const MacroState& m = d_.macro_;
    if (m.scale != 0) {
      dx = scaled(dx, m.scale);
      dy = scaled(dy, m.scale);
    }
    const GraphicsCursor& pen = d_.cursor_;
    if (!m.rotated) {
      finish_move(GraphicsCursor{wrap16(pen.x + dx), wrap16(pen.y + dy), pen.sub_x, pen.sub_y});
      return;
    }
    // The coefficients are single precision; their products and sums are
    // formed in double before the rounding to 1/256 pixel.
    const long long step_x = steps_of(
        256.0 * (static_cast<double>(dx) * m.cosine + static_cast<double>(dy) * m.x_per_dy));
    const long long step_y = steps_of(
        256.0 * (static_cast<double>(dy) * m.cosine + static_cast<double>(dx) * m.y_per_dx));
    const long long sum_x = 256LL * pen.x + pen.sub_x + step_x;
    const long long sum_y = 256LL * pen.y + pen.sub_y + step_y;
    finish_move(GraphicsCursor{wrap16(sum_x >> 8), wrap16(sum_y >> 8),
                               static_cast<std::uint8_t>(sum_x & 0xFF),
                               static_cast<std::uint8_t>(sum_y & 0xFF)});
  }

  // The product is taken in 16 bits, the quotient truncated towards zero.
  static std::int16_t scaled(std::int16_t d, std::uint8_t s) {
    const std::int16_t product = wrap16(static_cast<std::uint16_t>(d) * s);
    return static_cast<std::int16_t>(product / 4);
  }

  void finish_move(const GraphicsCursor& target) {
    const GraphicsCursor& pen = d_.cursor_;
    if (!pen_up_) d_.draw_line(pen.x, pen.y, target.x, target.y, d_.drawing_colour_);
    if (!stay_) d_.cursor_ = target;
    pen_up_ = false;
    stay_ = false;
  }

  // "M": relative when x carries a sign, else absolute, which puts the
  // remainders back at half a pixel.
  void move_command() {
    const int first = in_.peek_required();
    const bool relative = first == '+' || first == '-';
    const auto x = static_cast<std::int16_t>(in_.number());
    const auto y = static_cast<std::int16_t>(comma());
    if (relative) {
      relative_move(x, y);
    } else {
      finish_move(GraphicsCursor{x, y, 128, 128});
    }
  }

  // "P": the fill colour becomes the drawing colour even when the pen is off
  // the screen and nothing is filled. The pen does not move.
  void fill_command() {
    const std::uint8_t fill = colour(in_.number());
    const std::uint8_t border = colour(comma());
    d_.select_colour(fill);
    const GraphicsCursor& pen = d_.cursor_;
    if (Display::on_screen(pen.x, pen.y)) d_.fill_from(pen.x, pen.y, fill, border);
  }

  void scale_command() {
    const auto n = static_cast<std::int16_t>(required_number());
    if (n < 1 || n > 255) fail(kIllegalFunctionCall);
    d_.macro_.scale = static_cast<std::uint8_t>(n);
  }

  void right_angle_command() {
    const unsigned quarter = required_number() & 0xFFU;
    if (quarter > 3) fail(kIllegalFunctionCall);
    set_angle(static_cast<int>(quarter) * 90);
  }

  void turn_command() {
    if (in_.next_required() != 'A') fail(kIllegalFunctionCall);
    int degrees = static_cast<std::int16_t>(in_.number());
    if (degrees < 0) degrees += 360;
    if (degrees < 0 || degrees > 360) fail(kIllegalFunctionCall);
    set_angle(degrees);
  }

  // Computed once per angle and kept in single precision. K, the screen
  // aspect, shrinks horizontal distances that turn vertical and stretches
  // vertical ones that turn horizontal.
  void set_angle(int degrees) {
    constexpr float kRadiansPerDegree = 0.017453292F;
    constexpr double kAspect = 187.0 / 256.0;
    const double t = degrees * static_cast<double>(kRadiansPerDegree);
    MacroState& m = d_.macro_;
    m.cosine = static_cast<float>(std::cos(t));
    m.y_per_dx = static_cast<float>(-std::sin(t) * kAspect);
    m.x_per_dy = static_cast<float>(std::sin(t) / kAspect);
    m.rotated = true;
  }

  Display& d_;
  MacroReader in_;
  // Pending prefixes live only while one string runs.
  bool pen_up_ = false;  // "B": the next move does not draw
  bool stay_ = false;    // "N": the next move does not move the pen
};

void Display::draw_macro(std::string_view text) {
  require_graphics();
  MacroInterpreter(*this, text).run();
}

}  // namespace display

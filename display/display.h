#pragma once
// The display and input layer: the only thing the game uses to draw, print,
// read keys, draw random numbers and wait.
//
// One Display is the whole emulated machine: a 640x350 screen of colour
// numbers with a 16-entry EGA palette, the colour states, the graphics cursor
// and the macro state, an 80x25 text grid on the same pixels, the key queue,
// the random sequence and the delay loop. It talks to the outside world only
// through the contract::Platform it is given.
//
// Coordinates are 16-bit signed values: an argument outside -32768..32767 is
// refused with "Overflow". Colour arguments are colour numbers; 16 to 255 are
// taken as 15, values outside 0..255 are refused as "Illegal function call".
// A refused call throws display::Error and draws nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "contract/platform.h"
#include "display/canvas.h"
#include "display/errors.h"
#include "display/image.h"
#include "display/keyboard.h"
#include "display/macro_state.h"
#include "display/random.h"

namespace display {

inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 14;

// The real duration of one delay-loop iteration: the title menu's cycle of
// 100,498 iterations then lasts about one second.
inline constexpr contract::Nanos kDelayIteration{10'000};

using Palette = std::array<std::uint8_t, 16>;

// The kind argument of the line operation.
enum class Shape { Line = 0, Outline = 1, FilledBox = 2 };

// How a print item ends.
enum class Ending { Continue, EndLine };

// The graphics cursor with its sub-pixel remainders (1/256 pixel).
struct GraphicsCursor {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint8_t sub_x = 128;
  std::uint8_t sub_y = 128;
};

struct TextCursor {
  int row = 1;     // 1..25
  int column = 1;  // 1..81 (81: just past the right edge)
};

class Display final : public contract::InputSink {
 public:
  explicit Display(contract::Platform& platform);

  // --- Graphics screen -----------------------------------------------------

  // Makes the graphics screen the display: clears it, sets the palette and
  // the colour states, centres the graphics cursor. No-op when active.
  void switch_to_graphics();
  bool graphics_active() const { return active_; }

  // Foreground: colour number 0..15; background: palette value 0..63 that
  // becomes palette entry 0, taken in that order (a good foreground stays
  // when the background is refused). Leaves the drawing colour and cursor alone.
  void set_colours(std::optional<int> foreground, std::optional<int> background);

  void clear();
  void plot(int x, int y, std::optional<int> colour = std::nullopt);
  // Line, box outline or filled box from (x1, y1) to (x2, y2).
  void line(int x1, int y1, int x2, int y2, std::optional<int> colour = std::nullopt,
            Shape shape = Shape::Line);
  // Both corners must lie on the screen; the cursor moves to the second
  // corner even when they do not.
  Image capture(int x1, int y1, int x2, int y2);
  // The image's top-left and far corners must lie on the screen; the cursor
  // moves to the point even when they do not.
  void xor_put(int x, int y, const Image& image);

  // --- Ellipse and flood fill ----------------------------------------------

  // No aspect: 187/256, flat. Aspect above 1 makes the vertical radius r.
  void ellipse(int cx, int cy, float radius, std::optional<int> colour = std::nullopt,
               std::optional<float> aspect = std::nullopt);
  // Fill colour defaults to the foreground colour, border to the fill colour.
  void flood_fill(int x, int y, std::optional<int> fill = std::nullopt,
                  std::optional<int> border = std::nullopt);
  // Entries the fill queue holds; a fill that needs more stops with
  // "Out of memory", keeping what it has filled.
  static constexpr std::size_t kFillQueueCapacity = 4096;

  // --- Drawing macro strings -----------------------------------------------

  // Runs pen commands from the graphics cursor in the current drawing colour.
  // A fault stops the string; what was done before it stays done.
  void draw_macro(std::string_view text);

  // --- Text ----------------------------------------------------------------

  void locate(int row, int column);  // row 1..25, column 1..80
  void print_text(std::string_view text, Ending ending);
  void print_integer(std::int16_t value, Ending ending);
  void print_number(double value, Ending ending);
  void end_line();

  // --- Keyboard ------------------------------------------------------------

  // Never waits: "" when no key is waiting. Runs the step check first.
  contract::KeyString read_key();
  // Lets the platform deliver input and present; enters and holds a pause
  // requested with the pause key until a further key ends it.
  void step_check();

  // --- Random numbers, pacing, end -----------------------------------------

  float random_fraction() { return random_.next(); }
  // Runs `iterations` iterations of kDelayIteration each, with a step check
  // in every one; none for a count of 0 or less.
  void delay_loop(int iterations);
  // Hands the display back and throws ProgramEnd{0}.
  [[noreturn]] void end_program();

  // --- What the screen holds -----------------------------------------------

  std::uint8_t pixel(int x, int y) const { return canvas_.at(x, y); }
  const Pixels& pixels() const { return canvas_.pixels(); }
  const Palette& palette() const { return palette_; }
  contract::ScreenView view() const { return {canvas_.pixels().data(), &palette_}; }
  std::uint8_t foreground() const { return foreground_; }
  std::uint8_t drawing_colour() const { return drawing_colour_; }
  const GraphicsCursor& cursor() const { return cursor_; }
  const MacroState& macro_state() const { return macro_; }
  const TextCursor& text_cursor() const { return text_; }
  const Keyboard& keyboard() const { return keyboard_; }
  std::uint32_t random_state() const { return random_.state(); }

  // contract::InputSink: the platform hands in keyboard events here.
  void deliver(const contract::KeyEvent& event) override { keyboard_.deliver(event); }

 private:
  friend class MacroInterpreter;  // the pen-command interpreter works on the pen directly

  // Shared by the operations of all parts of the layer.
  void require_graphics() const;
  std::uint8_t colour_argument(std::optional<int> colour) const;
  void select_colour(std::uint8_t colour) { drawing_colour_ = colour; }
  void set_cursor(std::int16_t x, std::int16_t y);
  void reset_state_for_clear();
  static bool on_screen(long x, long y) { return Canvas::contains(x, y); }

  // A clipped line by the line rule, in `colour`; touches no state but pixels.
  void draw_line(long x1, long y1, long x2, long y2, std::uint8_t colour);
  // The fill itself from a seed on the screen, colours already resolved.
  void fill_from(int x, int y, std::uint8_t fill, std::uint8_t border);
  // One character cell at the text cursor, in the foreground colour.
  void draw_cell(unsigned char ch);
  void print_item(std::string_view text, Ending ending);
  // Holds the program inside the step check while a pause is in force.
  void hold_pause();

  contract::Platform& platform_;
  bool active_ = false;
  Canvas canvas_{};
  Palette palette_{};
  std::uint8_t foreground_ = 15;
  std::uint8_t drawing_colour_ = 15;
  GraphicsCursor cursor_{};
  MacroState macro_{};
  TextCursor text_{};
  Keyboard keyboard_{};
  RandomSequence random_{};
};

// Validates a coordinate argument: outside -32768..32767 is "Overflow".
std::int16_t coordinate(long value);

}  // namespace display

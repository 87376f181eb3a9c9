#pragma once
// Runs the real game on the headless platform with a keyboard that answers
// each key read as it comes, and reads back what the screen shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/web/menu_keys.h"
#include "backends/headless/headless.h"
#include "battle/battle_state.h"
#include "battle/match_record.h"
#include "display/display.h"
#include "display/errors.h"
#include "display/font.h"
#include "flow/program.h"

namespace test_support {

using contract::KeyString;
using flow::ScreenId;
using Keys = std::vector<KeyString>;

// A key without a character: NUL and its scan code.
inline KeyString extended(int scan_code) {
  return KeyString(1, '\0') + static_cast<char>(scan_code);
}

inline std::vector<KeyString> repeat(const KeyString& key, int times) {
  return std::vector<KeyString>(static_cast<std::size_t>(times), key);
}

inline std::vector<KeyString> operator+(std::vector<KeyString> a, const std::vector<KeyString>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct PutAt {
  int x;
  int y;
  bool operator==(const PutAt&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PutAt& p) {
  return out << "(" << p.x << "," << p.y << ")";
}

class Session {
 public:
  // Asked at every key read for the key to type before the read takes it:
  // "" types nothing, an empty optional stops the program where it is.
  using KeySource = std::function<std::optional<KeyString>(Session&)>;

  explicit Session(KeySource source)
      : source_(std::move(source)),
        platform_([this](contract::Moment moment, backends::headless::HeadlessPlatform& p) {
          feed(moment, p);
        }),
        display(platform_) {}

  // A keyboard that types `keys`, one per read, and then stops.
  static KeySource keys(std::vector<KeyString> keys) {
    return [keys = std::move(keys),
            next = std::size_t{0}](Session&) mutable -> std::optional<KeyString> {
      if (next == keys.size()) return std::nullopt;
      return keys[next++];
    };
  }

  // Runs from program start; true when the program ended by itself.
  bool run() {
    flow::Observer observer;
    observer.on_enter = [this](ScreenId screen) { entered.push_back(screen); };
    observer.on_battle_pass = [this](const battle::BattleState& state,
                                     const battle::MatchRecord& match) {
      last_state = state;
      last_match = match;
      at_battle_pass = true;
      ++battle_passes;
    };
    try {
      flow::run_program(display, observer);
    } catch (const Stop&) {
      return false;
    } catch (const display::ProgramEnd& end) {
      exit_status = end.status;
      return true;
    }
  }

  ScreenId screen() const { return entered.back(); }

  // Called at every moment the platform sees, before the key source.
  std::function<void(contract::Moment, Session&)> on_moment;

 private:
  struct Stop {};

  void feed(contract::Moment moment, backends::headless::HeadlessPlatform& p) {
    if (on_moment) on_moment(moment, *this);
    if (moment == contract::Moment::Put) {
      puts.push_back({display.cursor().x, display.cursor().y});
      return;
    }
    if (moment != contract::Moment::KeyRead) return;
    ++key_reads;
    if (key_reads > kMaxReads) ADD_FAILURE() << "the game kept reading keys";
    std::optional<KeyString> key = key_reads > kMaxReads ? std::nullopt : source_(*this);
    read_at_battle_pass = at_battle_pass;
    at_battle_pass = false;
    if (!key) throw Stop{};
    puts.clear();
    if (!key->empty()) p.push_key(*key);
  }

  static constexpr long kMaxReads = 100000;

  KeySource source_;
  backends::headless::HeadlessPlatform platform_;

 public:
  display::Display display;
  std::vector<ScreenId> entered;
  std::optional<battle::BattleState> last_state;  // as at the battle's last pass
  battle::MatchRecord last_match;
  bool at_battle_pass = false;       // the read now being answered is the battle loop's own
  bool read_at_battle_pass = false;  // so was the last read answered
  long battle_passes = 0;
  long key_reads = 0;
  std::vector<PutAt> puts;  // puts made since the last key was typed
  int exit_status = -1;
};

// What the cells of one text row show, from `column` over `length` cells,
// for text in `colour` on colour 0. A cell that shows no character in that
// colour reads as '?'.
inline std::string read_text(const display::Display& d, int row, int column, int length,
                             int colour) {
  return app::text_at(d.view(), row, column, length, colour);
}

// Compares two screens, naming the first few pixels that differ.
inline ::testing::AssertionResult same_screen(const display::Pixels& got,
                                              const display::Pixels& want) {
  std::ostringstream out;
  int differences = 0;
  for (int y = 0; y < display::kHeight; ++y) {
    for (int x = 0; x < display::kWidth; ++x) {
      std::size_t at = static_cast<std::size_t>(y) * display::kWidth + static_cast<std::size_t>(x);
      if (got[at] == want[at]) continue;
      if (++differences <= 8) {
        out << "pixel (" << x << "," << y << ") got " << int{got[at]} << " want " << int{want[at]}
            << "\n";
      }
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels differ\n" << out.str();
}

// Checks one pixel, saying which.
inline ::testing::AssertionResult pixel_is(const display::Display& d, int x, int y, int want) {
  int got = d.pixel(x, y);
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << x << "," << y << ") got " << got << " want " << want;
}

}  // namespace test_support

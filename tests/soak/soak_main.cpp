// Plays the whole game headless with a long stream of random keystrokes and
// checks the game's invariants at every key read:
//   tank x within 2..580, armour within 0..10, round wins adding up to at
//   most 5, every screen change allowed by the screen flow, no growth of
//   memory after warm-up and a bounded stack depth.
//
//   murgolax-soak [--keys N] [--seed S]
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "backends/headless/headless.h"
#include "battle/battle_state.h"
#include "battle/match_record.h"
#include "display/display.h"
#include "flow/program.h"

// Live heap bytes, counted through the global allocation functions. The
// resident set is no measure under AddressSanitizer, which keeps freed
// memory in quarantine.
namespace {
// A plain counter without locking, so the count is right only while a single thread allocates.
long live_heap_bytes = 0;
}  // namespace

void* operator new(std::size_t size) {
  // malloc(0) may return null, which would be mistaken for a lack of memory, while operator new
  // must return a pointer even for size 0.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc{};
  // The usable size is counted and not the requested one, because operator delete can ask for the
  // same figure again and the two then cancel exactly. The default array forms come through here
  // as well.
  live_heap_bytes += static_cast<long>(malloc_usable_size(p));
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  // The size has to be asked for before the block is freed.
  live_heap_bytes -= static_cast<long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using flow::ScreenId;

// Thrown from the key callback to unwind out of flow::run_program() once all keys are sent.
struct StopSoak {};

[[noreturn]] void fail(const std::string& what, long key) {
  std::fprintf(stderr, "soak: %s (at key %ld)\n", what.c_str(), key);
  std::exit(1);
}

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  // statm counts pages. With pages of 4 KiB, 500 resident pages make 2000 KiB.
  return resident * 4;
}

// The screen changes the game may make.
bool allowed(ScreenId from, ScreenId to) {
  static const std::set<std::pair<ScreenId, ScreenId>> edges = {
      {ScreenId::TitleMenu, ScreenId::Battle},
      {ScreenId::TitleMenu, ScreenId::Instructions},
      {ScreenId::TitleMenu, ScreenId::QuitConfirmation},
      {ScreenId::Instructions, ScreenId::TitleMenu},
      {ScreenId::QuitConfirmation, ScreenId::ClosingScreen},
      {ScreenId::QuitConfirmation, ScreenId::TitleMenu},
      {ScreenId::Battle, ScreenId::RoundWonByPlayer1},
      {ScreenId::Battle, ScreenId::RoundWonByPlayer2},
      {ScreenId::Battle, ScreenId::FinalResult},
      {ScreenId::RoundWonByPlayer1, ScreenId::FinalResult},
      {ScreenId::RoundWonByPlayer1, ScreenId::Battle},
      {ScreenId::RoundWonByPlayer2, ScreenId::FinalResult},
      {ScreenId::RoundWonByPlayer2, ScreenId::Battle},
      {ScreenId::FinalResult, ScreenId::Battle},
      {ScreenId::FinalResult, ScreenId::ClosingScreen},
  };
  // No pair leads from a screen to itself, so entering the current screen again is refused too.
  return edges.count({from, to}) != 0;
}

// Random keystrokes weighted towards the game's own keys, with bursts of
// repeats and sweeps over every extended key.
class KeyStream {
 public:
  explicit KeyStream(std::uint32_t seed) : random_(seed) {}

  // In a battle, half the keys steer the tanks together and fire, so that
  // rounds and matches get played to their end.
  contract::KeyEvent next(const battle::BattleState* battle) {
    if (battle != nullptr && random_() % 2 == 0) {
      int gap = battle->player2.x - battle->player1.x;
      bool player1 = random_() % 2 == 0;
      if (gap > 10 || gap < -10) {
        if (player1) return contract::KeyEvent::keystroke(gap > 0 ? "." : ",");
        return contract::KeyEvent::keystroke(gap > 0 ? "4" : "6");
      }
      return contract::KeyEvent::keystroke(player1 ? " " : "0");
    }
    if (burst_left_ > 0) {
      --burst_left_;
      return contract::KeyEvent::keystroke(burst_key_);
    }
    if (sweep_ < 256)
      return contract::KeyEvent::keystroke(std::string{'\0', static_cast<char>(sweep_++)});
    unsigned pick = random_() % 1000;
    if (pick < 3) {
      sweep_ = 0;  // every two-byte key string once
      return next(nullptr);
    }
    if (pick < 5) return {contract::KeyEvent::Kind::Pause, {}};
    if (pick < 8) return {contract::KeyEvent::Kind::Break, {}};
    if (pick < 12) return {contract::KeyEvent::Kind::Shift, {}};
    if (pick < 300) {
      burst_key_ = game_key();
      burst_left_ = static_cast<int>(random_() % 15);
      return contract::KeyEvent::keystroke(burst_key_);
    }
    if (pick < 100)
      return contract::KeyEvent::keystroke(std::string(1, static_cast<char>(random_() % 256)));
    return contract::KeyEvent::keystroke(game_key());
  }

 private:
  // Mostly moves and shots; the keys that leave a screen are rarer, so
  // that rounds get played to their end.
  std::string game_key() {
    static const char* const play[] = {",", ".", " ", "4", "6", "0", "<", ">", "c", "C", "p", "P"};
    static const char* const other[] = {"q", "Q", "y", "Y", "n", "N", "i", "I", "a", "5"};
    if (random_() % 100 < 97) return play[random_() % (sizeof play / sizeof play[0])];
    return other[random_() % (sizeof other / sizeof other[0])];
  }

  std::mt19937 random_;
  std::string burst_key_;
  int burst_left_ = 0;
  unsigned sweep_ = 256;
};

}  // namespace

int main(int argc, char** argv) {
  long total = 1'000'000;
  std::uint32_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--keys" || arg == "--seed") && i + 1 < argc) {
      long value = std::strtol(argv[++i], nullptr, 10);
      if (arg == "--keys")
        total = value;
      else
        seed = static_cast<std::uint32_t>(value);
    } else {
      std::fprintf(stderr, "usage: murgolax-soak [--keys N] [--seed S]\n");
      return 2;
    }
  }

  KeyStream keys(seed);
  long sent = 0;
  long runs = 0;
  long warm_rss = 0;
  long peak_rss = 0;
  long warm_heap = 0;
  long peak_heap = 0;
  std::uintptr_t stack_top = 0;
  std::uintptr_t deepest = 0;
  std::uintptr_t warm_deepest = 0;
  const std::uintptr_t stack_limit = 64 * 1024;
  const long warm_up = total / 10;
  long entered[8] = {};
  long battle_passes = 0;
  long hits = 0;
  int last_armour = 20;

  while (sent < total) {
    ++runs;
    battle::BattleState last_battle;
    bool in_battle = false;
    backends::headless::HeadlessPlatform platform(
        [&](contract::Moment moment, backends::headless::HeadlessPlatform& p) {
          if (moment == contract::Moment::Paused) {
            p.push_key("x");  // the key that ends a pause
            return;
          }
          if (moment != contract::Moment::KeyRead) return;
          if (sent >= total) throw StopSoak{};
          int here = 0;
          auto sp = reinterpret_cast<std::uintptr_t>(&here);
          if (stack_top == 0) stack_top = sp;
          if (deepest == 0 || sp < deepest) deepest = sp;
          if (sent == warm_up) {
            warm_rss = resident_kib();
            warm_heap = live_heap_bytes;
            warm_deepest = deepest;
          }
          contract::KeyEvent event = keys.next(in_battle ? &last_battle : nullptr);
          in_battle = false;
          p.push(std::move(event));
          ++sent;
          if (sent > warm_up && live_heap_bytes > peak_heap) peak_heap = live_heap_bytes;
          if (sent % 10000 == 0 && resident_kib() > peak_rss) peak_rss = resident_kib();
        });
    display::Display display(platform);
    ScreenId current = ScreenId::TitleMenu;
    bool started = false;
    flow::Observer observer;
    observer.on_enter = [&](ScreenId next) {
      if (started && !allowed(current, next)) {
        fail(std::string("screen change not allowed: ") + flow::screen_name(current) + " -> " +
                 flow::screen_name(next),
             sent);
      }
      if (!started && next != ScreenId::TitleMenu)
        fail("the program did not start at the title menu", sent);
      started = true;
      current = next;
      ++entered[static_cast<int>(next)];
    };
    observer.on_battle_pass = [&](const battle::BattleState& s, const battle::MatchRecord& m) {
      ++battle_passes;
      last_battle.player1.x = s.player1.x;
      last_battle.player2.x = s.player2.x;
      in_battle = true;
      int armour = s.player1.armour + s.player2.armour;
      if (armour < last_armour) ++hits;
      last_armour = armour;
      if (s.player1.x < 2 || s.player1.x > 580 || s.player2.x < 2 || s.player2.x > 580)
        fail("tank x out of range", sent);
      if (s.player1.armour < 0 || s.player1.armour > 10 || s.player2.armour < 0 ||
          s.player2.armour > 10)
        fail("armour out of range", sent);
      if (m.player1.wins < 0 || m.player2.wins < 0 || m.player1.wins + m.player2.wins > 5)
        fail("round wins out of range", sent);
    };
    try {
      flow::run_program(display, observer);
    } catch (const StopSoak&) {
    } catch (const display::ProgramEnd& end) {
      if (end.status != 0) fail("program ended with a non-zero status", sent);
    } catch (const display::Error& e) {
      fail(std::string("display error: ") + e.what(), sent);
    } catch (const backends::headless::Stalled&) {
      fail("the program waited for a key that could not come", sent);
    }
  }

  long end_rss = resident_kib();
  if (end_rss > peak_rss) peak_rss = end_rss;
  std::printf(
      "soak: %ld keys in %ld runs, stack depth %lu bytes (after warm-up %lu), "
      "resident %ld KiB after warm-up, %ld KiB peak\n",
      sent, runs, static_cast<unsigned long>(stack_top - deepest),
      static_cast<unsigned long>(stack_top - warm_deepest), warm_rss, peak_rss);
  std::printf("soak: %ld battle passes, %ld hits; screens entered:", battle_passes, hits);
  for (int i = 0; i < 8; ++i)
    std::printf(" %s %ld", flow::screen_name(static_cast<ScreenId>(i)), entered[i]);
  std::printf("\n");
  if (stack_top - deepest > stack_limit) fail("stack deeper than 64 KiB", sent);
  std::printf("soak: live heap %ld bytes after warm-up, %ld bytes at most after it\n", warm_heap,
              peak_heap);
  // A few kilobytes of slack: key strings and images come and go.
  if (peak_heap > warm_heap + 16384) fail("heap grew after warm-up", sent);
  return 0;
}

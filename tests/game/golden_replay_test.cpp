// Long key scripts through many rounds and matches, each final screen held
// as a SHA-256 of its colour numbers and palette. Any change to what the
// game draws, reads or draws from the random sequence shows here at once.
//
// The scripts are made by a small fixed generator, so they need no files:
// runs of moves that bring the tanks together followed by a shot, stray
// shots and moves, the keys that continue a round or answer a prompt, and
// now and then the instructions, a quit prompt, an idle read, an extended
// key or a pause.
#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "flow/program.h"
#include "replay/replay.h"

namespace {

using flow::ScreenId;

// Knuth's MMIX constants; the high bits are the well-mixed ones.
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : state_(seed) {}
  unsigned below(unsigned n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((state_ >> 33) % n);
  }

 private:
  std::uint64_t state_;
};

// `head`, about `keys` generated key tokens, then `tail`.
std::string make_script(const std::string& head, std::uint64_t seed, int keys,
                        const std::string& tail) {
  Lcg lcg(seed);
  std::string script = head + " ";
  int written = 0;
  auto add = [&](const char* token) {
    script += token;
    script += ' ';
    ++written;
  };
  auto fire = [&] { add(lcg.below(2) == 0 ? "space" : "0"); };
  while (written < keys) {
    unsigned pick = lcg.below(1000);
    if (pick < 350) {
      // From the start of a field (200 and 300) ten steps line the tanks up.
      static const char* const closer[] = {".", "4", ">"};
      for (int n = 0; n < 10; ++n) add(closer[lcg.below(10) < 7 ? n % 2 : lcg.below(3)]);
      fire();
    } else if (pick < 500) {
      // Both tanks the same way keeps them as they stand to each other.
      bool right = lcg.below(2) == 0;
      for (unsigned n = lcg.below(6); n > 0; --n) {
        add(right ? "." : ",");
        add(right ? "6" : "4");
      }
      fire();
    } else if (pick < 530) {
      // Both against the left edge, where they stand at the same x.
      for (int n = 0; n < 60; ++n) add(",");
      for (int n = 0; n < 60; ++n) add("4");
      fire();
    } else if (pick < 650) {
      static const char* const single[] = {".", ",", "4", "6", "<", ">", "space", "0"};
      add(single[lcg.below(8)]);
    } else if (pick < 780) {
      add(lcg.below(2) == 0 ? "c" : "C");
    } else if (pick < 830) {
      add(lcg.below(2) == 0 ? "p" : "P");
    } else if (pick < 870) {
      add(lcg.below(2) == 0 ? "y" : "Y");
    } else if (pick < 876) {
      add(lcg.below(2) == 0 ? "q" : "Q");
      add(lcg.below(5) == 0 ? "y" : "n");
    } else if (pick < 886) {
      add(lcg.below(2) == 0 ? "i" : "I");
    } else if (pick < 930) {
      add("idle");
    } else if (pick < 970) {
      static const char* const stray[] = {"a", "5", "Z", "ext:72", "ext:75", "chr:13"};
      add(stray[lcg.below(6)]);
    } else {
      add("pause");
      add("x");
      --written;  // the pause and its key are one read
    }
  }
  return script + tail;
}

void add_screen(sha256_ctx& ctx, const display::Pixels& pixels, const display::Palette& palette) {
  sha256_update(&ctx, pixels.size(), pixels.data());
  sha256_update(&ctx, palette.size(), palette.data());
}

std::string hex_digest(sha256_ctx& ctx) {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
  std::string hex;
  char byte[3];
  for (std::uint8_t b : digest) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    hex += byte;
  }
  return hex;
}

std::string final_screen_digest(const std::string& script) {
  const auto outcome = std::make_unique<replay::Outcome>(replay::run(script));
  sha256_ctx ctx;
  sha256_init(&ctx);
  add_screen(ctx, outcome->pixels, outcome->palette);
  return hex_digest(ctx);
}

// The digests below stand for the game only if a script gives the same
// screen in every run, whatever ran before it in the process (the random
// sequence starts afresh), and if one step of a tank gives another digest.
TEST(GoldenReplay, AScriptGivesOneScreenInEveryRunAndOneStepChangesIt) {
  const std::string field = "P . 4";  // the first field, both tanks one step in
  const std::string first = final_screen_digest(field);
  // The instructions draw 400 values from the random sequence, a field 534.
  const std::string other = final_screen_digest("i x P . . . . . . . . . . space");
  EXPECT_NE(other, first);
  EXPECT_EQ(final_screen_digest(field), first) << "the run before changed this one";
  EXPECT_NE(final_screen_digest(field + " ."), first) << "one step of the top tank";
  EXPECT_NE(final_screen_digest(field + " 6"), first) << "one step of the bottom tank";
}

struct Golden {
  const char* name;
  const char* head;
  std::uint64_t seed;
  int keys;
  const char* tail;
  // What the script must reach, so that a weaker generator shows too.
  int rounds_at_least;
  int matches_at_least;  // final results shown
  bool ends_program;
  ScreenId last_screen;
  long key_reads;
  const char* final_screen;    // SHA-256 of the last screen's colour numbers and palette
  const char* screen_changes;  // SHA-256 of the screen as each next screen was entered
};

const Golden kGolden[] = {
    {"instructions first", "i x I ext:80 q n", 1, 20000, "", 10, 3, false, ScreenId::Battle, 20108,
     "221b89cbc8f78719161b08a3e421e7626ce5c35bb7737502db8811eba2998641",
     "466e16207b6870d5ffc064075107a8fb771ff4c127549f286ae22915b6647fbf"},
    {"ends by itself", "", 2, 30000, "", 24, 7, true, ScreenId::ClosingScreen, 28752,
     "2e27ce9235b00ec78697e0a192094ae957909976cd8d18788d7e83a440e99009",
     "d0c88076669ff97bd91b22aae21f06e2d9baecc4bc42ffbe079815d596cd1f9f"},
    {"quits a battle at the end", "", 3, 40000, "q y x n x", 28, 13, true, ScreenId::ClosingScreen,
     40026, "2e27ce9235b00ec78697e0a192094ae957909976cd8d18788d7e83a440e99009",
     "d34274a30533b68046db388fe0b8e34e9a611b6d3f0c66417fb648a695688b5c"},
};

TEST(GoldenReplay, FinalScreensOfLongScriptsStayTheSame) {
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(g.name);
    std::map<ScreenId, int> entered;
    sha256_ctx changes;
    sha256_init(&changes);
    const display::Display* shown = nullptr;
    flow::Observer observer;
    observer.on_enter = [&](ScreenId s) {
      ++entered[s];
      if (shown != nullptr) add_screen(changes, shown->pixels(), shown->palette());
    };
    // The display is known from the first key read on; the title menu is
    // entered before that, on the blank screen.
    const auto outcome = std::make_unique<replay::Outcome>(replay::run(
        make_script(g.head, g.seed, g.keys, g.tail),
        [&](const display::Display& d, ScreenId) { shown = &d; }, observer));
    sha256_ctx last;
    sha256_init(&last);
    add_screen(last, outcome->pixels, outcome->palette);
    const std::string final_screen = hex_digest(last);
    const std::string screen_changes = hex_digest(changes);

    const int rounds = entered[ScreenId::RoundWonByPlayer1] + entered[ScreenId::RoundWonByPlayer2];
    EXPECT_GE(rounds, g.rounds_at_least);
    EXPECT_GE(entered[ScreenId::FinalResult], g.matches_at_least);
    EXPECT_EQ(outcome->program_ended, g.ends_program);
    EXPECT_EQ(outcome->screen, g.last_screen);
    EXPECT_EQ(outcome->key_reads, g.key_reads);
    EXPECT_EQ(final_screen, g.final_screen);
    EXPECT_EQ(screen_changes, g.screen_changes);
  }
}

}  // namespace

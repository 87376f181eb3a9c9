#include "app/fingerprint.h"

#include "contract/screen.h"
#include "replay/replay.h"

namespace app {

std::uint64_t game_fingerprint() {
  // The title menu, the instructions, a battlefield with a shot fired, and
  // the quit confirmation.
  static constexpr const char* kScripts[] = {"idle idle", "I idle", "P space idle", "Q idle"};
  std::uint64_t h = 0;
  for (const char* script : kScripts) {
    const replay::Outcome outcome = replay::run(script);
    h = h * 1099511628211ULL ^ contract::screen_hash({outcome.pixels.data(), &outcome.palette});
  }
  return h;
}

}  // namespace app

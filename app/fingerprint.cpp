#include "app/fingerprint.h"

#include "contract/screen.h"
#include "replay/replay.h"

namespace app {

std::uint64_t game_fingerprint() {
  return fingerprint_of([](std::string_view script) {
    const replay::Outcome outcome = replay::run(script);
    return contract::screen_hash({outcome.pixels.data(), &outcome.palette});
  });
}

}  // namespace app

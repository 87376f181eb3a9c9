#include "app/fingerprint.h"

namespace app {

std::uint64_t fingerprint_of(const std::function<std::uint64_t(std::string_view)>& screen_hash_of) {
  // The title menu, the instructions, a battlefield with a shot fired, and
  // the quit confirmation.
  static constexpr const char* kScripts[] = {"idle idle", "I idle", "P space idle", "Q idle"};
  std::uint64_t h = 0;
  for (const char* script : kScripts) h = h * 1099511628211ULL ^ screen_hash_of(script);
  return h;
}

}  // namespace app

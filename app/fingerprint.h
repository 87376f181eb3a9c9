#pragma once
// A hash of the game's fixed data: the pictures that its texts, images,
// random sequence and drawing rules make on its first screens. Two builds
// that draw anything differently give different hashes, so online play can
// refuse to pair them.

#include <cstdint>

namespace app {

std::uint64_t game_fingerprint();

}  // namespace app

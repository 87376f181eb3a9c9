#pragma once
// A hash of the game's fixed data: the pictures that its texts, images,
// random sequence and drawing rules make on its first screens. Two builds
// that draw anything differently give different hashes, so online play can
// refuse to pair them.

#include <cstdint>
#include <functional>
#include <string_view>

namespace app {

std::uint64_t game_fingerprint();

// The fingerprint from `screen_hash_of`, which runs the game from its start
// on a key script until the script is used up and hashes the screen there
// (contract::screen_hash): the rule both the programs and the page follow.
std::uint64_t fingerprint_of(const std::function<std::uint64_t(std::string_view)>& screen_hash_of);

}  // namespace app

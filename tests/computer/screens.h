#pragma once
// Screens of the real game for the computer's tests, made by the replay
// engine from key scripts.

#include <string_view>

#include "computer/sight.h"
#include "replay/replay.h"

namespace test_support {

// The screen at the key read where `script` runs out.
inline replay::Outcome screen_after(std::string_view script) {
  return replay::run(script);
}

inline contract::ScreenView view(const replay::Outcome& outcome) {
  return contract::ScreenView{outcome.pixels.data(), &outcome.palette};
}

}  // namespace test_support

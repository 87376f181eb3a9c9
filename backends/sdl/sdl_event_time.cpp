#include "backends/sdl/sdl_event_time.h"

#include <algorithm>

namespace backends::sdl {

contract::Nanos sdl_event_time(contract::Nanos t, Uint32 ticks, Uint32 stamp) {
  // The difference modulo 2^32, read as signed: negative for a stamp after
  // `ticks`, also across the counter's wrap.
  const auto age_ms = static_cast<Sint32>(ticks - stamp);
  if (age_ms <= 0) return t;
  return t - std::min<contract::Nanos>(std::chrono::milliseconds(age_ms), kMaxEventAge);
}

}  // namespace backends::sdl

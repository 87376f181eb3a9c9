#pragma once
// The time of an SDL event on the platform's clock. SDL stamps events with
// SDL_GetTicks() milliseconds; a batch of events is timed against one
// reading of both clocks taken as the batch starts.

#include <SDL2/SDL.h>

#include <chrono>

#include "contract/platform.h"

namespace backends::sdl {

inline constexpr contract::Nanos kMaxEventAge{std::chrono::seconds(1)};

// When an event stamped `stamp` happened, given that SDL_GetTicks() read
// `ticks` when the platform's clock read `t`. An event stamped after `ticks`
// (pushed while the batch was gathered: pads read, the queue pumped) is at
// `t`, not taken for one stamped almost 50 days before; an older one is at
// most kMaxEventAge old, so that a stale stamp cannot reach far back.
contract::Nanos sdl_event_time(contract::Nanos t, Uint32 ticks, Uint32 stamp);

}  // namespace backends::sdl

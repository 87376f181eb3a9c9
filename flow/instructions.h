#pragma once
// The rules and keys in white over a random star field; any key returns to
// the title menu. Every visit takes 400 values of the random sequence.

#include "display/display.h"
#include "flow/program.h"

namespace flow {

// Returns TitleMenu once a key (any key string but "") has been read.
ScreenId instructions(display::Display& d);

}  // namespace flow

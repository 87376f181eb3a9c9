#pragma once
// The answer to a yes-or-no question: the battle's quit prompt, the quit
// confirmation and the play-again prompt all wait for it the same way.

#include "display/display.h"

namespace battle {

// Reads keys until "Y" or "y" (true) or "N" or "n" (false), Y tested first;
// every other key string, "" included, is read and discarded.
bool read_yes_or_no(display::Display& d);

}  // namespace battle

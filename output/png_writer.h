#pragma once
// Screenshots: the screen as a 640x350 palette PNG whose pixel indices are
// the colour numbers and whose palette is the one displayed at that moment.

#include <string>

#include "contract/platform.h"

namespace output {

// Throws std::runtime_error when the file cannot be written.
void write_png(const std::string& path, contract::ScreenView screen);

}  // namespace output

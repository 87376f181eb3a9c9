#pragma once
// A QR code of a text for a terminal, for a phone to scan: two rows of
// modules to a line with Unicode half blocks, dark on light, with the quiet
// zone a scanner needs.

#include <string>

namespace app {

// The lines of the code (each ending in '\n'), or "" when the text cannot
// be encoded.
std::string terminal_qr(const std::string& text);

}  // namespace app

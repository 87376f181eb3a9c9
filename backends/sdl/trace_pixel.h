#pragma once
// The pixel a timing trace watches, named in the environment as "X,Y"
// (MURGOLAX_TRACE_PIXEL): a script tells the trace which spot of the screen
// its frames are told apart by.

#include <optional>
#include <string_view>

namespace backends::sdl {

// The screen index (y * 640 + x) of "X,Y", two decimal numbers within the
// screen and nothing else; nothing for any other text.
std::optional<int> parse_trace_pixel(std::string_view text);

}  // namespace backends::sdl

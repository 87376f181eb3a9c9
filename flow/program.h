#pragma once
// Program entry and the screen sequence.

#include <functional>

#include "display/display.h"

namespace flow {

enum class ScreenId {
  TitleMenu,
  Instructions,
  QuitConfirmation,
  ClosingScreen,
  Battle,
  RoundWonByPlayer1,
  RoundWonByPlayer2,
  FinalResult,
};

// A short stable name such as "title-menu" or "battle".
const char* screen_name(ScreenId screen);

// Told each time a screen is entered, before it draws.
using ScreenObserver = std::function<void(ScreenId)>;

// Switches to the graphics screen, enters the title menu and follows the
// screen transitions until the closing screen ends the program, which throws
// display::ProgramEnd. Never returns.
[[noreturn]] void run_program(display::Display& display, const ScreenObserver& on_enter = {});

}  // namespace flow

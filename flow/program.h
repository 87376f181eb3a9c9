#pragma once
// Program entry and the screen sequence.

#include <functional>

#include "battle/battle.h"
#include "display/display.h"

namespace flow {

using battle::MatchRecord;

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

// Optional watchers for tests and tools; the game never depends on them.
struct Observer {
  // Each time a screen is entered, before it draws.
  std::function<void(ScreenId)> on_enter;
  // Handed to each battle: every pass of its loop, just before the key read.
  battle::PassObserver on_battle_pass;
};

// Switches to the graphics screen, enters the title menu and follows the
// screen transitions until the closing screen ends the program, which throws
// display::ProgramEnd. Never returns.
[[noreturn]] void run_program(display::Display& display, const Observer& observer = {});

}  // namespace flow

#pragma once
// Program entry and the screen sequence.

#include <functional>

#include "display/display.h"

namespace battle {
struct BattleState;
}

namespace flow {

struct MatchRecord;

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
  // On every pass of the battle loop, just before its key read.
  std::function<void(const battle::BattleState&, const MatchRecord&)> on_battle_pass;
};

// Switches to the graphics screen, enters the title menu and follows the
// screen transitions until the closing screen ends the program, which throws
// display::ProgramEnd. Never returns.
[[noreturn]] void run_program(display::Display& display, const Observer& observer = {});

}  // namespace flow

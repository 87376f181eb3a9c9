#pragma once
// The replay engine: the real game from program start on the headless
// platform, its keyboard a script of tokens (see key_script.h).

#include <functional>
#include <string>
#include <string_view>

#include "display/display.h"
#include "flow/program.h"

namespace replay {

struct Outcome {
  flow::ScreenId screen = flow::ScreenId::TitleMenu;  // the screen the game was in at the end
  long key_reads = 0;                                 // non-blocking key reads made
  bool program_ended = false;                         // the closing screen was left
  display::Pixels pixels{};                           // the last screen
  display::Palette palette{};
};

// Called at every key read, before the read takes its token.
using ReadObserver = std::function<void(const display::Display&, flow::ScreenId)>;

// Runs the script. `shot:PATH` tokens write screenshots as they are reached.
// Throws replay::ScriptError (key_script.h) for a bad token, before anything runs.
// `observer` is handed to the game as it is (battle passes, screen entries).
Outcome run(std::string_view script, const ReadObserver& on_read = {},
            const flow::Observer& observer = {});

}  // namespace replay

#pragma once
// The replay engine: the real game from program start on the headless
// platform, its keyboard a script of tokens (see input/key_script_reader.h).
//
// Delay loops run on the headless platform's virtual clock, so a whole match
// replays in a fraction of a second. The replay stops at the first key read
// that finds the script used up, or when the game ends the program from its
// closing screen.

#include <functional>
#include <string>
#include <string_view>

#include "backends/headless/headless.h"
#include "display/display.h"
#include "flow/program.h"
#include "replay/script_player.h"

namespace replay {

struct Outcome {
  flow::ScreenId screen = flow::ScreenId::TitleMenu;  // the screen the game was in at the end
  long key_reads = 0;  // non-blocking key reads made, the one the replay stopped at included
  bool program_ended = false;  // the closing screen was left
  display::Pixels pixels{};    // the last screen
  display::Palette palette{};
};

// Called at every key read, once the read has taken its token and the
// virtual clock has reached the read's time (so also at the read that finds
// the script used up).
using ReadObserver = std::function<void(const display::Display&, flow::ScreenId)>;

// How the run's virtual clock goes, and who is told when it moves: what an
// animated GIF of the run needs.
struct ClockOptions {
  contract::Nanos put_time{0};  // how long each exclusive-or put lasts
  backends::headless::HeadlessPlatform::TimeObserver on_time;  // told whenever time passes
  contract::Nanos read_time{0};                                // how long each key read lasts
};

// Puts a platform between the game and the headless one (a computer player
// that reads the screen and adds its keys): the game runs on what it returns.
using Wrap = std::function<contract::Platform&(backends::headless::HeadlessPlatform&)>;

// Runs the script. `shot:PATH` tokens write screenshots as they are reached;
// reads the script times with `@MS` happen at those times on the virtual
// clock (see replay/script_player.h).
// Throws input::ScriptError for a bad token, before anything runs.
// `observer` is handed to the game as it is (battle passes, screen entries).
// Lets through what stops the game otherwise: display::Error from a refused
// display call, backends::headless::Stalled from a pause that no key ends, and
// std::runtime_error from a screenshot that cannot be written. `clock`
// changes nothing that the game draws or reads. A contract::QuitRequested
// thrown by `on_read` or by the wrapping platform ends the run there, as a
// used-up script does.
Outcome run(std::string_view script, const ReadObserver& on_read = {},
            const flow::Observer& observer = {}, const ClockOptions& clock = {},
            const Wrap& wrap = {});

}  // namespace replay

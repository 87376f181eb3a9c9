#pragma once
// The platforms the game runs on, each wrapping the one below it. From the
// bottom up:
//   window    the SDL window (a headless platform in tests): the picture,
//             the keyboard, the clock
//   watch     --watch: the recording's keys instead of the keyboard's. Right
//             on the window, whose keys it takes (space, +, -, Escape) and
//             whose last picture it holds at the end.
//   recorder  --record: writes the result of every key read. Above every
//             layer that supplies keys, so that it writes what the game read
//             whichever layer supplied it: the results come down to it
//             through key_read().
//   computer  --computer or --demo: reads every screen and adds its keys to
//             the human's (or, in a demo, ends at the human's first key).
//             Above the recorder, so that its keys are recorded with the
//             human's; never with online play.
//   online    --host or --join: the host's or the guest's layer. On top,
//             because it decides each read's result for both games and hands
//             it down. Its notices (waiting for the other player, why play
//             ended) are drawn under the recorder, so that a recording holds
//             the game's reads alone and replays to the game's last frame.
// The game draws on top(). Each layer's close() closes the one it wraps, so
// closing the top closes the whole stack and the recording gets its trailer
// however the game ended.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/exit.h"
#include "app/game_options.h"
#include "app/online_play.h"
#include "computer/computer_platform.h"
#include "contract/platform.h"
#include "display/display.h"
#include "replay/recorder.h"
#include "replay/watch.h"

namespace app {

// What the options name, read and opened before any window opens, so that a
// bad file is refused without one.
struct GameFiles {
  std::optional<std::string> watched;              // --watch: the recording, checked
  std::optional<replay::RecordingFile> recording;  // --record: opened, its header written
};

// Throws std::exception with one line naming the file (exit status 2). A
// --record of "-" is standard output, a --watch of "-" standard input.
GameFiles open_game_files(const GameOptions& options);

class GameStack {
 public:
  // Builds the stack on `window` in the order above; the computer draws
  // its random numbers from `seed` unless the options give one. Throws what the layers
  // throw (a recording that cannot be put in place, a network that cannot
  // be used); what was built by then is closed.
  GameStack(contract::Platform& window, const GameOptions& options, GameFiles files,
            std::uint64_t seed = 1);
  GameStack(const GameStack&) = delete;
  GameStack& operator=(const GameStack&) = delete;

  // What the game draws on.
  contract::Platform& top() { return *top_; }
  // The layers under the recorder: where online play's notices are drawn.
  contract::Platform& notices() { return *notices_; }
  OnlineLayer* online() { return online_ ? &*online_ : nullptr; }

  void close(Exit::Close what);

  // The reason the recording was lost, or "".
  std::string lost_recording() const;

 private:
  std::optional<replay::WatchPlatform> watch_;
  std::optional<replay::Recorder> recorder_;
  std::optional<computer::ComputerPlatform> computer_;
  std::optional<OnlineLayer> online_;
  contract::Platform* local_;
  contract::Platform* notices_;
  contract::Platform* top_;
};

// The game, as run on the stack's top.
using Program = std::function<void(display::Display&)>;

// Builds the stack on `window`, waits for the other player when playing
// online, runs `program` and closes the stack however it ends. Returns the
// exit status; its message, if any, is on standard error.
int play(contract::Platform& window, const GameOptions& options, GameFiles files,
         const Program& program, std::uint64_t seed = 1);

}  // namespace app

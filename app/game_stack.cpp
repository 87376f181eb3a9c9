#include "app/game_stack.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "contract/shown_text.h"
#include "input/key_script_reader.h"
#include "replay/script_file.h"

namespace app {

namespace {

constexpr const char* kName = "murgolax";

std::string read_recording(const std::string& path) {
  std::string text = replay::read_script_file(path);
  const std::string shown = path == "-" ? "standard input" : contract::shown_path(path);
  try {
    if (const auto cut = input::check_recording(text).cut_line) {
      std::cerr << kName << ": warning: " << shown << ": " << input::cut_warning(*cut) << '\n';
    }
  } catch (const input::ScriptError& error) {
    throw input::ScriptError(shown + ": " + error.what());
  }
  return text;
}

}  // namespace

GameFiles open_game_files(const GameOptions& options) {
  GameFiles files;
  if (options.watch) files.watched = read_recording(*options.watch);
  if (options.record) {
    files.recording.emplace(
        *options.record == "-" ? "/dev/stdout" : *options.record,
        [](const std::string& line) { std::cerr << kName << ": " << line << '\n'; });
  }
  return files;
}

GameStack::GameStack(contract::Platform& window, const GameOptions& options, GameFiles files,
                     std::uint64_t seed)
    : local_(&window) {
  if (files.watched) local_ = &watch_.emplace(*local_, std::move(*files.watched));
  notices_ = local_;
  if (files.recording) local_ = &recorder_.emplace(std::move(*files.recording), *local_);
  if (options.computer.plays()) {
    local_ = &computer_.emplace(*local_, options.computer.players(seed));
  }
  top_ = local_;
  if (!options.host && !options.join && !options.spectate) return;
  try {
    top_ = &online_.emplace(*local_, options).platform();
  } catch (...) {
    local_->close();
    throw;
  }
}

void GameStack::close(Exit::Close what) {
  (what == Exit::Close::BelowOnline ? local_ : top_)->close();
}

std::string GameStack::lost_recording() const {
  return recorder_ ? recorder_->failure() : std::string();
}

int play(contract::Platform& window, const GameOptions& options, GameFiles files,
         const Program& program, std::uint64_t seed) {
  std::optional<GameStack> stack;
  Exit exit;
  try {
    stack.emplace(window, options, std::move(files), seed);
    if (stack->online() && !stack->online()->wait_for_peer(stack->notices())) {
      exit.close = Exit::Close::BelowOnline;  // given up with Escape
    } else {
      display::Display display(stack->top());
      program(display);
    }
  } catch (...) {
    exit = exit_of(std::current_exception());
  }
  if (!stack) {
    window.close();
    return report(exit, kName);
  }
  int status = report(exit, kName);
  if (exit.show) show_until_key(stack->notices(), exit.message);
  try {
    stack->close(exit.close);
  } catch (...) {
    // Closing failed too (the display went away while a watch held its
    // last picture): that ending is reported as well.
    const Exit closing = exit_of(std::current_exception());
    status = std::max(status, report(closing, kName));
  }
  const std::string lost = stack->lost_recording();
  if (lost.empty()) return status;
  return report(Exit{status == 0 ? 1 : status, lost}, kName);
}

}  // namespace app

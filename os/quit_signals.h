#pragma once
// The signals that ask a program to end: SIGINT, SIGTERM and SIGHUP, taken
// the same way wherever the programs take them. A signal that was ignored
// when it is taken (nohup, a background job) stays ignored. A handler runs
// once, with the quit signals held back while it runs: a second signal while
// the program is ending has its default effect at once.

#include <signal.h>

#include <array>

namespace os {

inline constexpr std::array<int, 3> kQuitSignals = {SIGINT, SIGTERM, SIGHUP};

// The quit signals' handlers before take_quit_signals, for those it took.
struct TakenSignals {
  std::array<struct sigaction, kQuitSignals.size()> previous{};
  std::array<bool, kQuitSignals.size()> taken{};
};

// Gives the quit signals that are not ignored to `handler`.
TakenSignals take_quit_signals(void (*handler)(int));
// Gives them back to the handlers they had.
void restore_quit_signals(TakenSignals& signals);

// For a program that polls: from watch_quit_signals() on, a quit signal
// only sets a flag that quit_signal_arrived() reads, until
// stop_watching_quit_signals() gives the signals back.
void watch_quit_signals();
void stop_watching_quit_signals();
bool quit_signal_arrived();

// Holds the quit signals back for as long as it lives: one that arrives
// meanwhile is taken when it ends.
class QuitSignalsHeld {
 public:
  QuitSignalsHeld();
  ~QuitSignalsHeld();
  QuitSignalsHeld(const QuitSignalsHeld&) = delete;
  QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace os

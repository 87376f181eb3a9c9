#include "os/quit_signals.h"

#include <csignal>

namespace os {

namespace {

sigset_t quit_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kQuitSignals) sigaddset(&set, signal_number);
  return set;
}

volatile std::sig_atomic_t g_arrived = 0;
TakenSignals g_watched;

extern "C" void note_quit(int) {
  g_arrived = 1;
}

}  // namespace

TakenSignals take_quit_signals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = quit_set();
  action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a signal cuts a sleep short
  TakenSignals signals;
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    if (sigaction(kQuitSignals[i], nullptr, &signals.previous[i]) != 0) continue;
    // Looked up before anything is installed, so an ignored signal is never caught, even briefly.
    if (signals.previous[i].sa_handler == SIG_IGN) continue;
    signals.taken[i] = sigaction(kQuitSignals[i], &action, nullptr) == 0;
  }
  return signals;
}

void restore_quit_signals(TakenSignals& signals) {
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    if (signals.taken[i]) sigaction(kQuitSignals[i], &signals.previous[i], nullptr);
    // A second restore then does nothing.
    signals.taken[i] = false;
  }
}

void watch_quit_signals() {
  // Cleared before the handler goes in: afterwards, it could erase a signal just noted.
  g_arrived = 0;
  g_watched = take_quit_signals(note_quit);
}

void stop_watching_quit_signals() {
  restore_quit_signals(g_watched);
}

bool quit_signal_arrived() {
  return g_arrived != 0;
}

QuitSignalsHeld::QuitSignalsHeld() {
  const sigset_t set = quit_set();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

QuitSignalsHeld::~QuitSignalsHeld() {
  // Puts the earlier mask back instead of unblocking, so an inner hold does not end an outer one.
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace os

// The quit signals as the programs take them: a flag for the window, a
// handler that runs once, ignored signals left ignored, handlers given back,
// and signals held back while a temporary file's name is written down.
#include "os/quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_own = 0;
extern "C" void own_handler(int) {
  g_own = 1;
}

void (*handler_of(int signal_number))(int) {
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

// Each test starts and ends with the program's own handler on every quit
// signal, so that a signal that gets through ends nothing.
class QuitSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int s : os::kQuitSignals) std::signal(s, own_handler);
    g_own = 0;
  }
  void TearDown() override {
    for (int s : os::kQuitSignals) std::signal(s, own_handler);
  }
};

TEST_F(QuitSignals, EachSetsTheFlagOnceAndTheHandlersComeBack) {
  for (int s : os::kQuitSignals) {
    os::watch_quit_signals();
    EXPECT_FALSE(os::quit_signal_arrived());
    std::raise(s);
    EXPECT_TRUE(os::quit_signal_arrived()) << s;
    // Taken once: a second signal would have its default effect.
    EXPECT_EQ(handler_of(s), SIG_DFL) << s;
    os::stop_watching_quit_signals();
    EXPECT_EQ(handler_of(s), &own_handler) << s;
    EXPECT_EQ(g_own, 0);
  }
}

TEST_F(QuitSignals, AnIgnoredSignalStaysIgnored) {
  std::signal(SIGHUP, SIG_IGN);
  os::watch_quit_signals();
  EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
  std::raise(SIGHUP);
  EXPECT_FALSE(os::quit_signal_arrived());
  EXPECT_NE(handler_of(SIGTERM), &own_handler) << "the others are taken";
  os::stop_watching_quit_signals();
  EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
  EXPECT_EQ(handler_of(SIGTERM), &own_handler);
}

TEST_F(QuitSignals, HeldSignalsArriveWhenLetGo) {
  os::watch_quit_signals();
  {
    const os::QuitSignalsHeld held;
    std::raise(SIGTERM);
    EXPECT_FALSE(os::quit_signal_arrived());
  }
  EXPECT_TRUE(os::quit_signal_arrived());
  os::stop_watching_quit_signals();
}

}  // namespace

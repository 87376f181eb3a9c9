// Gamepads on SDL's dummy video driver, as SDL virtual joysticks: which
// player each pad drives, the keys its buttons and stick give, hot-plugging
// both ways, and a whole match played with two pads alone.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/sdl_platform.h"
#include "battle/battle_state.h"
#include "display/display.h"
#include "display/errors.h"
#include "display/palette.h"
#include "flow/program.h"
#include "tests/support/virtual_pad.h"

namespace {

using namespace std::chrono_literals;
using contract::Nanos;

struct Sink final : contract::InputSink {
  std::string keys;  // each keystroke's first byte; '_' for one without
  void deliver(const contract::KeyEvent& e) override {
    if (e.kind == contract::KeyEvent::Kind::Key) keys += e.key.empty() ? '_' : e.key[0];
  }
};

// A pad as SDL's virtual joystick driver makes one: every game controller
// button and axis, mapped one to one.
class VirtualPad {
 public:
  VirtualPad() {
    device_ = test_support::attach_virtual_pad();
    joystick_ = device_ < 0 ? nullptr : SDL_JoystickOpen(device_);
    // A trigger at rest is at the bottom of the axis.
    if (joystick_ != nullptr) axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }
  ~VirtualPad() { detach(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool attached() const { return joystick_ != nullptr; }
  SDL_JoystickID id() const { return SDL_JoystickInstanceID(joystick_); }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
  }
  void axis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
  }
  void detach() {
    if (joystick_ == nullptr) return;
    const SDL_JoystickID gone = id();
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // The device index of a virtual joystick can change as others come and go.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == gone) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

struct Screen {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(
      static_cast<std::size_t>(contract::kScreenWidth) * contract::kScreenHeight, 0);
  std::array<std::uint8_t, 16> palette = display::kStartPalette;
  contract::ScreenView view() const { return {pixels.data(), &palette}; }
};

constexpr Nanos kRepeatDelay = 200ms;

backends::sdl::WindowOptions test_options() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  // The dummy driver's window never has the focus, without which SDL holds
  // back the pads' input.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  backends::sdl::WindowOptions options;
  options.repeat = input::RepeatTiming{kRepeatDelay, 20ms};
  return options;
}

class GamepadTest : public ::testing::Test {
 protected:
  GamepadTest() : window_(test_options()) {}

  // Runs the platform for `span`, collecting what it delivers.
  std::string run(Nanos span) {
    sink_.keys.clear();
    const Nanos end = window_.now() + span;
    while (window_.now() < end) {
      window_.wait_until(end, contract::Moment::Delay, sink_, screen_.view());
    }
    return sink_.keys;
  }
  // Runs the platform until it has read the pads once more, so that every
  // change made to them before has been seen; collects what it delivers.
  std::string read_pads() {
    sink_.keys.clear();
    const Nanos before = window_.pads().next_update();
    const Nanos give_up = window_.now() + 10s;
    while (window_.pads().next_update() == before && window_.now() < give_up) {
      window_.wait_until(window_.now() + 1ms, contract::Moment::Delay, sink_, screen_.view());
    }
    return sink_.keys;
  }
  // Presses `b` and lets it go at the next reading of the pads, then runs on
  // to see that nothing follows. A press held as long as the repeat delay
  // (the machine stalled the process) is a hold, not a tap: it is made again.
  std::string tap(VirtualPad& pad, SDL_GameControllerButton b) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      const Nanos start = window_.now();
      pad.button(b, true);
      std::string keys = read_pads();
      pad.button(b, false);
      keys += read_pads();
      const bool held = window_.now() - start >= kRepeatDelay;
      keys += run(60ms);
      if (!held) return keys;
    }
    ADD_FAILURE() << "no tap shorter than the repeat delay in 10 tries";
    return {};
  }
  std::optional<contract::Player> player(const VirtualPad& pad) const {
    return window_.pads().player_of(pad.id());
  }

  backends::sdl::SdlPlatform window_;
  Screen screen_;
  Sink sink_;
};

TEST_F(GamepadTest, PadsTakeThePlayersInTheOrderTheyCome) {
  VirtualPad first;
  ASSERT_TRUE(first.attached()) << SDL_GetError();
  read_pads();
  EXPECT_EQ(player(first), contract::Player::One);
  EXPECT_EQ(tap(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT), ",");
  EXPECT_EQ(tap(first, SDL_CONTROLLER_BUTTON_A), " ");

  VirtualPad second;
  read_pads();
  EXPECT_EQ(player(second), contract::Player::Two);
  EXPECT_EQ(tap(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "6");
  EXPECT_EQ(tap(second, SDL_CONTROLLER_BUTTON_A), "0");

  // A third pad finds no free player and is not heard...
  VirtualPad third;
  read_pads();
  EXPECT_EQ(player(third), std::nullopt);
  EXPECT_EQ(tap(third, SDL_CONTROLLER_BUTTON_START), "");
  // ...until the first one is pulled out and frees player 1.
  first.detach();
  read_pads();
  EXPECT_EQ(player(second), contract::Player::Two);
  EXPECT_EQ(player(third), contract::Player::One);
  EXPECT_EQ(tap(third, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), ".");

  // Pulled out and plugged in again: player 2 is free and taken again.
  second.detach();
  read_pads();
  VirtualPad again;
  read_pads();
  EXPECT_EQ(player(again), contract::Player::Two);
  EXPECT_EQ(tap(again, SDL_CONTROLLER_BUTTON_DPAD_LEFT), "4");
}

TEST_F(GamepadTest, MenuButtonsGiveOneKeyEach) {
  VirtualPad pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  run(60ms);
  std::string keys;
  for (SDL_GameControllerButton b :
       {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_GUIDE}) {
    keys += tap(pad, b);
  }
  EXPECT_EQ(keys, "PIQCYN");
  // Held, a menu button does not repeat.
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(run(500ms), "P");
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
}

TEST_F(GamepadTest, HeldControlsRepeatUntilLetGo) {
  VirtualPad pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  run(60ms);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  const std::string held = run(400ms);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  // The press, then a repeat every 20 ms from 200 ms on.
  EXPECT_GE(held.size(), 5u) << held;
  EXPECT_EQ(held.find_first_not_of('.'), std::string::npos) << held;
  run(40ms);
  EXPECT_EQ(run(300ms), "") << "repeats after the release";

  // The right trigger fires, and holds like the button.
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  const std::string fired = run(400ms);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  EXPECT_GE(fired.size(), 5u) << fired;
  EXPECT_EQ(fired.find_first_not_of(' '), std::string::npos) << fired;
  run(40ms);
  EXPECT_EQ(run(100ms), "");
}

TEST_F(GamepadTest, TheStickMovesOnlyPastItsDeadZone) {
  VirtualPad pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  run(60ms);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -10000);
  EXPECT_EQ(run(60ms), "") << "within the dead zone";
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  EXPECT_EQ(run(60ms), ",");
  // Back towards the centre but not within the dead zone: still held.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -14000);
  const std::string held = run(300ms);
  EXPECT_GE(held.size(), 2u) << held;
  EXPECT_EQ(held.find_first_not_of(','), std::string::npos) << held;
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  run(40ms);
  EXPECT_EQ(run(300ms), "");
  // Straight across to the other side.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  run(60ms);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  EXPECT_EQ(run(60ms), ".");
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
}

// Between its two thresholds a control stays as it was: mid travel neither
// presses a control at rest nor lets go of a pushed one.
TEST_F(GamepadTest, MidTravelKeepsTheTriggerAndTheStickAsTheyWere) {
  VirtualPad pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  run(60ms);
  // The trigger's axis runs from the bottom of the raw axis: raw 2v - 32768
  // is trigger travel v, so these are 16000, 30000 and 4000.
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -768);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -14000);
  EXPECT_EQ(run(300ms), "") << "mid travel from rest";
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 27232);
  EXPECT_EQ(run(60ms), " ");
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -768);
  const std::string fired = run(300ms);
  EXPECT_GE(fired.size(), 2u) << "mid travel lets go of the trigger";
  EXPECT_EQ(fired.find_first_not_of(' '), std::string::npos) << fired;
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -24768);
  run(40ms);
  EXPECT_EQ(run(300ms), "");
}

TEST_F(GamepadTest, APulledPadsHeldControlStopsAtOnce) {
  VirtualPad pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  run(60ms);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(run(60ms), ",");
  pad.detach();
  EXPECT_EQ(run(400ms), "");
}

// Two people with a pad each, playing a whole match: they watch the screen
// (the game's observer) and press buttons. Both drive their tanks to the
// same edge and player 1 fires; when a shot took no armour (a barrier stood
// in the way) they meet at the other edge.
class PadPlayers final : public contract::Platform {
 public:
  PadPlayers(backends::sdl::SdlPlatform& window, VirtualPad& one, VirtualPad& two)
      : window_(window), one_(one), two_(two), give_up_(window.now() + 120s) {}

  void poll(contract::Moment m, contract::InputSink& s, contract::ScreenView v) override {
    play();
    window_.poll(m, s, v);
  }
  void wait_until(Nanos deadline, contract::Moment m, contract::InputSink& s,
                  contract::ScreenView v) override {
    play();
    window_.wait_until(deadline, m, s, v);
  }
  void key_read(const contract::KeyString& key) override { window_.key_read(key); }
  Nanos now() override { return window_.now(); }
  void close() override { window_.close(); }

  struct GaveUp {};
  flow::ScreenId screen = flow::ScreenId::TitleMenu;
  std::vector<flow::ScreenId> entered;
  int top_x = 0, bottom_x = 0, bottom_armour = 0;
  bool passed = false;  // a battle pass was seen since the last shot

 private:
  void play() {
    const Nanos t = window_.now();
    if (t > give_up_) throw GaveUp{};
    // Buttons are pressed for one 40 ms slot and let go for the next, long
    // enough for each change to be read.
    const bool pulse = (t / 40ms) % 2 == 0;
    const bool battle = screen == flow::ScreenId::Battle;
    one_.button(SDL_CONTROLLER_BUTTON_START, screen == flow::ScreenId::TitleMenu && pulse);
    const bool result =
        screen == flow::ScreenId::RoundWonByPlayer1 || screen == flow::ScreenId::RoundWonByPlayer2;
    one_.button(SDL_CONTROLLER_BUTTON_X, result && pulse);
    const bool ending =
        screen == flow::ScreenId::FinalResult || screen == flow::ScreenId::ClosingScreen;
    two_.button(SDL_CONTROLLER_BUTTON_B, ending && pulse);

    // A shot's outcome is judged when the next one could be fired.
    const bool may_fire = t >= fire_until_ + 200ms && battle && passed;
    if (may_fire && armour_at_shot_ >= 0) {
      if (bottom_armour == armour_at_shot_) target_ = target_ == 2 ? 580 : 2;
      armour_at_shot_ = -1;
    }
    const int target = target_;
    // Each holds the D-pad towards the edge until there (a tank at the edge
    // moving on the spot would cost the other one time).
    hold(one_, battle && top_x != target, target);
    hold(two_, battle && bottom_x != target, target);
    // One shot when both stand at the edge (the button held for a slot),
    // then none until the beam has been drawn and the game seen again.
    if (may_fire && top_x == target && bottom_x == target) {
      fire_until_ = t + 40ms;
      passed = false;
      armour_at_shot_ = bottom_armour;
    }
    one_.button(SDL_CONTROLLER_BUTTON_A, t < fire_until_);
  }

  static void hold(VirtualPad& pad, bool move, int target) {
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, move && target == 2);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, move && target == 580);
  }

  backends::sdl::SdlPlatform& window_;
  VirtualPad& one_;
  VirtualPad& two_;
  Nanos give_up_;
  Nanos fire_until_{0};
  int target_ = 2;           // the edge where they meet
  int armour_at_shot_ = -1;  // player 2's before the last shot not yet judged
};

TEST(GamepadMatchTest, TwoPadsPlayAWholeMatch) {
  backends::sdl::WindowOptions options = test_options();
  // Fast repeats, after a delay longer than a button's 40 ms press.
  options.repeat = input::RepeatTiming{60ms, 10ms};
  backends::sdl::SdlPlatform window(options);
  VirtualPad one;
  VirtualPad two;
  ASSERT_TRUE(one.attached() && two.attached()) << SDL_GetError();
  PadPlayers players(window, one, two);
  display::Display display(players);
  flow::Observer observer;
  observer.on_enter = [&](flow::ScreenId s) {
    players.screen = s;
    players.entered.push_back(s);
  };
  observer.on_battle_pass = [&](const battle::BattleState& state, const flow::MatchRecord&) {
    players.top_x = state.player1.x;
    players.bottom_x = state.player2.x;
    players.bottom_armour = state.player2.armour;
    players.passed = true;
  };
  int status = -1;
  try {
    flow::run_program(display, observer);
  } catch (const display::ProgramEnd& end) {
    status = end.status;
  } catch (const PadPlayers::GaveUp&) {
    ADD_FAILURE() << "the match did not end in time";
  }
  EXPECT_EQ(status, 0);
  using flow::ScreenId;
  const std::vector<ScreenId> want = {ScreenId::TitleMenu,         ScreenId::Battle,
                                      ScreenId::RoundWonByPlayer1, ScreenId::Battle,
                                      ScreenId::RoundWonByPlayer1, ScreenId::Battle,
                                      ScreenId::RoundWonByPlayer1, ScreenId::Battle,
                                      ScreenId::RoundWonByPlayer1, ScreenId::Battle,
                                      ScreenId::RoundWonByPlayer1, ScreenId::FinalResult,
                                      ScreenId::ClosingScreen};
  EXPECT_EQ(players.entered, want);
}

}  // namespace

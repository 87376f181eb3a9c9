// Gamepads on SDL's dummy video driver, as SDL virtual joysticks: which
// player each pad drives, the keys its buttons and stick give, hot-plugging
// both ways, and a whole match played with two pads alone.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle_state.h"
#include "display/display.h"
#include "display/errors.h"
#include "display/palette.h"
#include "flow/program.h"
#include "platform/sdl_platform.h"

namespace {

using namespace std::chrono_literals;
using platform::Nanos;

struct Sink final : platform::InputSink {
  std::string keys;  // each keystroke's first byte; '_' for one without
  void deliver(const platform::KeyEvent& e) override {
    if (e.kind == platform::KeyEvent::Kind::Key) keys += e.key.empty() ? '_' : e.key[0];
  }
};

// A pad as SDL's virtual joystick driver makes one: every game controller
// button and axis, mapped one to one.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    device_ = SDL_JoystickAttachVirtualEx(&desc);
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
      static_cast<std::size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
  std::array<std::uint8_t, 16> palette = display::kStartPalette;
  platform::ScreenView view() const { return {pixels.data(), &palette}; }
};

platform::WindowOptions test_options() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  // The dummy driver's window never has the focus, without which SDL holds
  // back the pads' input.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  platform::WindowOptions options;
  options.repeat = platform::RepeatTiming{200ms, 20ms};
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
      window_.wait_until(end, platform::Moment::Delay, sink_, screen_.view());
    }
    return sink_.keys;
  }
  // Presses `b` for a moment shorter than the repeat delay.
  std::string tap(VirtualPad& pad, SDL_GameControllerButton b) {
    pad.button(b, true);
    std::string keys = run(60ms);
    pad.button(b, false);
    return keys + run(60ms);
  }
  int player(const VirtualPad& pad) const { return window_.pads().player_of(pad.id()); }

  platform::SdlPlatform window_;
  Screen screen_;
  Sink sink_;
};

TEST_F(GamepadTest, PadsTakeThePlayersInTheOrderTheyCome) {
  VirtualPad first;
  ASSERT_TRUE(first.attached()) << SDL_GetError();
  run(60ms);
  EXPECT_EQ(player(first), 0);
  EXPECT_EQ(tap(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT), ",");
  EXPECT_EQ(tap(first, SDL_CONTROLLER_BUTTON_A), " ");

  VirtualPad second;
  run(60ms);
  EXPECT_EQ(player(second), 1);
  EXPECT_EQ(tap(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "6");
  EXPECT_EQ(tap(second, SDL_CONTROLLER_BUTTON_A), "0");

  // A third pad finds no free player and is not heard...
  VirtualPad third;
  run(60ms);
  EXPECT_EQ(player(third), -1);
  EXPECT_EQ(tap(third, SDL_CONTROLLER_BUTTON_START), "");
  // ...until the first one is pulled out and frees player 1.
  first.detach();
  run(60ms);
  EXPECT_EQ(player(second), 1);
  EXPECT_EQ(player(third), 0);
  EXPECT_EQ(tap(third, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), ".");

  // Pulled out and plugged in again: player 2 is free and taken again.
  second.detach();
  run(60ms);
  VirtualPad again;
  run(60ms);
  EXPECT_EQ(player(again), 1);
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

TEST_F(GamepadTest, APulledPadsHeldControlStopsAtOnce) {
  VirtualPad pad;
  ASSERT_TRUE(pad.attached()) << SDL_GetError();
  run(60ms);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(run(60ms), ",");
  pad.detach();
  EXPECT_EQ(run(400ms), "");
}

}  // namespace

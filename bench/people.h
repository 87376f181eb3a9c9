#pragma once
// People for the tournament: programs that play one tank as a person at the
// keyboard would, each by one simple plan, to measure the computer against.
// A person is a platform layer under the computer's: it sees what the
// screen shows (the computer's own eye reads it), types its keys into the
// program's input at the moments it chooses, and holds keys through the
// same per-player repeat as the window's keyboard. It also presses the menu
// keys a person playing the computer presses: P at the title, C after a
// round.
//
// The plans (the name the tournament knows each by):
//   campN        walks to the nearest column no barrier covers, stays there
//                and fires N times a second (a tap every 1/N s, give or take
//                a tenth), whatever happens
//   corner       walks to the nearer end of the field and fires 8 times a
//                second there
//   edge         walks to the nearest column beside a barrier's cover (where
//                a tank coming round the barrier is still under it) and
//                fires 8 times a second there
//   walkN@R      a script, blind to the screen: N steps left, N shots, N
//                steps right, N shots, and again, R keys a second
//   leftN@R      the same, always walking left (at the left end it stays)
//   reactive     acts on what it saw 200-266 ms before, at most 10 keys a
//                second: fires when it can hit, steps out of the other
//                tank's reach when it lines up and cannot hit back, else
//                walks to the nearest column that reaches
//   random       left, right or fire at random, 30 keys a second
//   walker       walks to the other tank's column and fires there, with no
//                thought of the barriers (reaction 250-330 ms, 30 keys a
//                second)
//                (these two, the old yardsticks, press at key reads only,
//                one key at a read at most)
//   idle         presses no battle key
//   hold1        holds its fire key down for the whole battle
//   hold2        holds both fire keys down (its own and the other player's,
//                which the computer's layer makes its own)

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computer/demo_keys.h"
#include "computer/sight.h"
#include "computer/tank_keys.h"
#include "contract/platform_layer.h"
#include "input/key_repeat.h"

namespace bench {

// What a plan does at a moment: press keys (taps), hold or let go of keys.
struct Hands {
  std::vector<computer::Action> taps;
  std::vector<contract::KeyString> hold;  // keys to hold down from now on
};

class Plan {
 public:
  virtual ~Plan() = default;
  // The screen as it shows at `moment`, at `now` (in a battle).
  virtual void act(const computer::Sight& sight, contract::Moment moment, contract::Nanos now,
                   Hands& hands) = 0;
};

// The plan named `name`, or null.
std::unique_ptr<Plan> make_plan(std::string_view name, contract::Player player, std::uint64_t seed);
// Every plan's name, as the tournament plays them by default.
std::vector<std::string> plan_names();
bool is_plan(std::string_view name);

class Person final : public contract::PlatformLayer {
 public:
  Person(contract::Platform& inner, contract::Player player, std::unique_ptr<Plan> plan);

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;

 private:
  void type(contract::Moment moment, contract::InputSink& sink, contract::ScreenView screen);

  contract::Player player_;
  std::unique_ptr<Plan> plan_;
  computer::Eye eye_;
  computer::DemoKeys menus_;
  input::KeyRepeat repeats_;
  std::vector<input::TimedKey> due_;
};

}  // namespace bench

#pragma once
// The computer opponent: a platform that wraps another one, looks at every
// screen the program hands over and presses battle keys for one tank, or for
// both, into the program's input as a keyboard would. The program learns
// nothing of it: a recording of the key reads holds its keys with the
// human's, and plays back without it.
//
// Against a human, the human's keys for the computer's tank drive the
// human's own tank (either set of battle keys works), and the computer never
// presses a menu key. With both tanks (a demo), it also presses the menu keys
// a watching person would (see computer/demo_keys.h), and a key typed ends the
// demo, or is ignored (see KeysInDemo); it never reaches the program.
//
// It looks at every screen handed over, the puts' too (a beam is seen as it
// is drawn), and presses keys at any of them, on the wrapped platform's
// clock: the same seed, screens and human keys at the same times give the
// same keys. Its keys reach the program's one key queue through its hand
// (computer/hand.h), which gives each the next place a read frees, so that a
// person holding a key keeps none of them out. It uses no threads and no
// system calls.

#include <cstdint>
#include <optional>
#include <vector>

#include "computer/brain.h"
#include "computer/demo_keys.h"
#include "computer/hand.h"
#include "computer/level.h"
#include "computer/sight.h"
#include "contract/platform_layer.h"

namespace computer {

// What a typed key does while the computer plays both tanks.
enum class KeysInDemo {
  EndIt,    // poll() and wait_until() throw QuitRequested (the window)
  Ignored,  // nothing (a page, whose own control ends the demo)
};

struct Players {
  std::optional<Level> top;     // the computer drives player 1's tank at this level
  std::optional<Level> bottom;  // player 2's
  std::uint64_t seed = 1;
  KeysInDemo keys_in_demo = KeysInDemo::EndIt;
};

class ComputerPlatform final : public contract::PlatformLayer {
 public:
  // With neither tank the computer's, it passes everything through.
  ComputerPlatform(contract::Platform& inner, const Players& players);
  ComputerPlatform(const ComputerPlatform&) = delete;
  ComputerPlatform& operator=(const ComputerPlatform&) = delete;

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  void key_read(const contract::KeyString& key) override;

  // Who plays from now on (a page's choice for the next match): at once,
  // or, while a battle is in play, as soon as none is.
  void set_players(const Players& players);

  bool demo() const { return brains_.size() == 2; }
  const Sight& sight() const { return eye_.sight(); }
  // The keys the computer has pressed.
  long keys() const { return keys_; }

 private:
  // The human's keys on their way to the program: none in a demo, either
  // set of battle keys for the human's own tank against the computer.
  class Human final : public contract::InputSink {
   public:
    Human(ComputerPlatform& owner, contract::InputSink& sink) : owner_(owner), sink_(sink) {}
    void deliver(const contract::KeyEvent& event) override;

   private:
    ComputerPlatform& owner_;
    contract::InputSink& sink_;
  };

  // Before the keyboard's keys of a call: the keys due since the last call,
  // and the held keys a read made room for.
  void hand_over(contract::InputSink& sink);
  void deliver(contract::InputSink& sink);
  // What the screen shows at `moment`, before anything goes in: a new field
  // makes the hand give up the keys it still holds.
  void look(contract::Moment moment, contract::ScreenView screen);
  void answer(contract::Moment moment, contract::InputSink& sink);
  void seat(const Players& players);
  void press(contract::KeyString key);

  std::vector<Brain> brains_;
  std::optional<contract::Player> human_;  // the human's tank, against the computer
  KeysInDemo keys_in_demo_ = KeysInDemo::EndIt;
  std::optional<Players> next_;  // players waiting for the battle to end
  DemoKeys demo_keys_;
  Eye eye_;
  Sight field_;  // the last battle's screen, for its barriers
  Hand hand_;
  bool demo_over_ = false;
  bool turn_ = false;
  long keys_ = 0;
};

}  // namespace computer

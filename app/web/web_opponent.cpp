#include "app/web/web_opponent.h"

#include "computer/level.h"
#include "computer/sight.h"

namespace app {

namespace {

std::optional<computer::Level> level_of(int seat) {
  switch (seat) {
    case 1: return computer::Level::Easy;
    case 2: return computer::Level::Normal;
    case 3: return computer::Level::Hard;
    default: return std::nullopt;
  }
}

// Whether the screen handed over at `moment` is whole. Key reads and delay
// loops come between the game's drawings; a put may come between the two
// puts of a tank's move, or while a beam is drawn, when no tank shows where
// one stands and the touch controls would offer another screen's keys for a
// moment (a tap on a key that just went away is lost). A pause may begin
// there too.
bool whole(contract::Moment moment) {
  return moment == contract::Moment::KeyRead || moment == contract::Moment::Delay;
}

}  // namespace

ComputerChoice choice_of(int choice) {
  ComputerChoice chosen;
  if (choice >= 0 && choice < 16) chosen = choose_tanks(level_of(choice / 4), level_of(choice % 4));
  // A page has no program to end: its controls end a demo.
  chosen.keys_in_demo = computer::KeysInDemo::Ignored;
  return chosen;
}

void WebOpponent::update(contract::ScreenView screen) {
  menu_keys_.see(screen, page_);
  const int wanted = page_.opponent_choice();
  if (wanted == chosen_) return;
  if (computer_) {
    // The computer takes it up when no battle is in play.
    computer_->set_players(choice_of(wanted).players(seed_++));
  } else {
    // Into the stack outside a battle only, as it would take up the choice.
    if (computer::read_screen(screen).scene == computer::Scene::Battle) return;
    computer_.emplace(page_, choice_of(wanted).players(seed_++));
  }
  chosen_ = wanted;
}

contract::Platform& WebOpponent::target() {
  if (computer_) return *computer_;
  return page_;
}

void WebOpponent::poll(contract::Moment moment, contract::InputSink& sink,
                       contract::ScreenView screen) {
  if (whole(moment)) update(screen);
  target().poll(moment, sink, screen);
}

void WebOpponent::wait_until(contract::Nanos deadline, contract::Moment moment,
                             contract::InputSink& sink, contract::ScreenView screen) {
  if (whole(moment)) update(screen);
  target().wait_until(deadline, moment, sink, screen);
}

}  // namespace app

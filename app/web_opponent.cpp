#include "app/web_opponent.h"

#include "computer/level.h"
#include "computer/sight.h"

namespace app {

namespace {

std::optional<computer::Level> level_of(int choice) {
  switch (choice) {
    case 1: return computer::Level::Easy;
    case 2: return computer::Level::Normal;
    case 3: return computer::Level::Hard;
    default: return std::nullopt;
  }
}

}  // namespace

void WebOpponent::update(platform::ScreenView screen) {
  menu_keys_.see(screen, page_);
  const int wanted = page_.opponent_choice();
  if (wanted == chosen_) return;
  if (computer::read_screen(screen).scene != computer::Scene::Title) return;
  chosen_ = wanted;
  computer_.reset();
  if (const std::optional<computer::Level> level = level_of(wanted)) {
    computer_.emplace(page_, computer::Players{std::nullopt, level, seed_++});
  }
}

platform::Platform& WebOpponent::target() {
  if (computer_) return *computer_;
  return page_;
}

void WebOpponent::poll(platform::Moment moment, platform::InputSink& sink,
                       platform::ScreenView screen) {
  // Only a key read's screen is whole: between the two puts of a tank's
  // move, or while a beam is drawn, no tank may show where one stands, and
  // the touch controls would offer another screen's keys for a moment (a
  // tap on a key that just went away is lost).
  if (moment == platform::Moment::KeyRead) update(screen);
  target().poll(moment, sink, screen);
}

void WebOpponent::wait_until(platform::Nanos deadline, platform::Moment moment,
                             platform::InputSink& sink, platform::ScreenView screen) {
  target().wait_until(deadline, moment, sink, screen);
}

}  // namespace app

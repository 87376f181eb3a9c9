#include "computer/computer_platform.h"

#include <utility>

namespace computer {

namespace {

// Each tank's player draws from its own sequence.
constexpr std::uint64_t kSecondSeat = 0x5851f42d4c957f2dULL;

}  // namespace

ComputerPlatform::ComputerPlatform(platform::Platform& inner, const Players& players)
    : PlatformLayer(inner) {
  seat(players);
}

void ComputerPlatform::seat(const Players& players) {
  brains_.clear();
  human_.reset();
  watcher_ = Watcher{};
  keys_in_demo_ = players.keys_in_demo;
  if (players.top) brains_.emplace_back(Side::Top, *players.top, players.seed);
  if (players.bottom) {
    brains_.emplace_back(Side::Bottom, *players.bottom, players.seed ^ kSecondSeat);
  }
  if (brains_.size() == 1) human_ = other(brains_.front().side());
}

void ComputerPlatform::set_players(const Players& players) {
  if (eye_.sight().scene == Scene::Battle) {
    next_ = players;
  } else {
    seat(players);
  }
}

void ComputerPlatform::Human::deliver(const platform::KeyEvent& event) {
  if (owner_.demo()) {
    // No key the keyboard makes reaches the program.
    const bool typed = event.kind != platform::KeyEvent::Kind::Key || !event.key.empty();
    if (typed && owner_.keys_in_demo_ == KeysInDemo::EndIt) owner_.demo_over_ = true;
    return;
  }
  using Kind = platform::KeyEvent::Kind;
  if ((event.kind == Kind::Key || event.kind == Kind::Lock) && !event.key.empty()) {
    owner_.hand_.typed();
  }
  if (event.kind != Kind::Key || !owner_.human_) {
    sink_.deliver(event);
    return;
  }
  sink_.deliver(platform::KeyEvent{event.kind, as_side_key(*owner_.human_, event.key)});
}

void ComputerPlatform::press(platform::KeyString key) {
  if (key.empty()) return;
  ++keys_;
  hand_.press(std::move(key));
}

void ComputerPlatform::hand_over(platform::InputSink& sink) {
  if (demo_over_) throw platform::QuitRequested{};
  const platform::Nanos now = inner().now();
  for (Brain& brain : brains_) {
    if (brain.act_due(now, hand_)) ++keys_;
  }
  deliver(sink);
}

void ComputerPlatform::deliver(platform::InputSink& sink) {
  hand_.deliver([&sink](const platform::KeyString& key) {
    sink.deliver(platform::KeyEvent::keystroke(key));
  });
}

void ComputerPlatform::key_read(const platform::KeyString& key) {
  hand_.read(!key.empty());
  inner().key_read(key);
}

void ComputerPlatform::answer(platform::Moment moment, platform::InputSink& sink,
                              platform::ScreenView screen) {
  if (demo_over_) throw platform::QuitRequested{};
  // A pause waits for the human.
  if (moment == platform::Moment::Paused) return;
  const platform::Nanos now = inner().now();
  const Sight& sight = eye_.look(moment, screen);
  if (next_ && sight.scene != Scene::Battle) {
    seat(*next_);
    next_.reset();
  }
  for (Brain& brain : brains_) brain.see(sight, moment, now, hand_);
  if (demo() && moment != platform::Moment::Put) {
    watcher_.see(sight, now);
    press(watcher_.act(now));
  }
  // Both tanks' keys at one call go into the queue in turn, neither first
  // every time.
  turn_ = !turn_;
  for (std::size_t i = 0; i < brains_.size(); ++i) {
    if (brains_[turn_ ? brains_.size() - 1 - i : i].act(now, hand_)) ++keys_;
  }
  deliver(sink);
}

void ComputerPlatform::poll(platform::Moment moment, platform::InputSink& sink,
                            platform::ScreenView screen) {
  hand_over(sink);
  Human human(*this, sink);
  inner().poll(moment, human, screen);
  answer(moment, sink, screen);
}

void ComputerPlatform::wait_until(platform::Nanos deadline, platform::Moment moment,
                                  platform::InputSink& sink, platform::ScreenView screen) {
  hand_over(sink);
  Human human(*this, sink);
  inner().wait_until(deadline, moment, human, screen);
  answer(moment, sink, screen);
}

}  // namespace computer

#include "computer/computer_platform.h"

#include <utility>

#include "contract/player_sink.h"

namespace computer {

namespace {

// Each tank's player draws from its own sequence.
constexpr std::uint64_t kSecondSeat = 0x5851f42d4c957f2dULL;

}  // namespace

ComputerPlatform::ComputerPlatform(contract::Platform& inner, const Players& players)
    : PlatformLayer(inner) {
  seat(players);
}

void ComputerPlatform::seat(const Players& players) {
  brains_.clear();
  human_.reset();
  demo_keys_ = DemoKeys{};
  keys_in_demo_ = players.keys_in_demo;
  if (players.top) brains_.emplace_back(contract::Player::One, *players.top, players.seed);
  if (players.bottom) {
    brains_.emplace_back(contract::Player::Two, *players.bottom, players.seed ^ kSecondSeat);
  }
  if (brains_.size() == 1) human_ = contract::other(brains_.front().player());
}

void ComputerPlatform::set_players(const Players& players) {
  // During a battle the change waits in next_, where a later call replaces it, until answer sees
  // another scene.
  if (eye_.sight().scene == Scene::Battle) {
    next_ = players;
  } else {
    seat(players);
  }
}

void ComputerPlatform::Human::deliver(const contract::KeyEvent& event) {
  if (owner_.demo()) {
    // No key the keyboard makes reaches the program.
    const bool typed = event.kind != contract::KeyEvent::Kind::Key || !event.key.empty();
    if (typed && owner_.keys_in_demo_ == KeysInDemo::EndIt) owner_.demo_over_ = true;
    return;
  }
  using Kind = contract::KeyEvent::Kind;
  if ((event.kind == Kind::Key || event.kind == Kind::Lock) && !event.key.empty()) {
    owner_.hand_.typed();
  }
  contract::PlayerSink(sink_, owner_.human_).deliver(event);
}

void ComputerPlatform::press(contract::KeyString key) {
  if (key.empty()) return;
  ++keys_;
  hand_.press(std::move(key));
}

void ComputerPlatform::hand_over(contract::InputSink& sink) {
  if (demo_over_) throw contract::QuitRequested{};
  const contract::Nanos now = inner().now();
  for (Brain& brain : brains_) {
    if (brain.act_due(now, hand_)) ++keys_;
  }
  deliver(sink);
}

void ComputerPlatform::deliver(contract::InputSink& sink) {
  hand_.deliver([&sink](const contract::KeyString& key) {
    sink.deliver(contract::KeyEvent::keystroke(key));
  });
}

void ComputerPlatform::key_read(const contract::KeyString& key) {
  hand_.read(!key.empty());
  inner().key_read(key);
}

void ComputerPlatform::look(contract::Moment moment, contract::ScreenView screen) {
  if (moment == contract::Moment::Paused) return;
  const Sight& sight = eye_.look(moment, screen);
  if (field_.scene == Scene::Battle &&
      (sight.scene != Scene::Battle || sight.barrier_count != field_.barrier_count ||
       sight.barriers != field_.barriers)) {
    // The battle's keys still held are for a field that is gone.
    const std::vector<std::int64_t> lost = hand_.drop_held();
    if (!lost.empty()) {
      for (Brain& brain : brains_) brain.lost(lost);
    }
  }
  field_ = sight;
}

void ComputerPlatform::answer(contract::Moment moment, contract::InputSink& sink) {
  if (demo_over_) throw contract::QuitRequested{};
  // A pause waits for the human.
  if (moment == contract::Moment::Paused) return;
  const contract::Nanos now = inner().now();
  const Sight& sight = eye_.sight();
  if (next_ && sight.scene != Scene::Battle) {
    seat(*next_);
    next_.reset();
  }
  for (Brain& brain : brains_) brain.see(sight, moment, now, hand_);
  if (demo() && moment != contract::Moment::Put) {
    demo_keys_.see(sight, now);
    press(demo_keys_.act(now));
  }
  // Both tanks' keys at one call go into the queue in turn, neither first
  // every time.
  turn_ = !turn_;
  for (std::size_t i = 0; i < brains_.size(); ++i) {
    if (brains_[turn_ ? brains_.size() - 1 - i : i].act(now, hand_)) ++keys_;
  }
  deliver(sink);
}

void ComputerPlatform::poll(contract::Moment moment, contract::InputSink& sink,
                            contract::ScreenView screen) {
  look(moment, screen);
  hand_over(sink);
  Human human(*this, sink);
  inner().poll(moment, human, screen);
  answer(moment, sink);
}

void ComputerPlatform::wait_until(contract::Nanos deadline, contract::Moment moment,
                                  contract::InputSink& sink, contract::ScreenView screen) {
  look(moment, screen);
  hand_over(sink);
  Human human(*this, sink);
  inner().wait_until(deadline, moment, human, screen);
  answer(moment, sink);
}

}  // namespace computer

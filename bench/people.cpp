#include "bench/people.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "computer/chance.h"
#include "computer/rules.h"
#include "contract/controls.h"
#include "input/poll_policy.h"

namespace bench {

namespace {

using computer::Action;
using computer::Barrier;
using computer::Sight;
using contract::Nanos;
using contract::Player;

constexpr Nanos ms(long long n) {
  return Nanos(n * 1'000'000);
}

std::span<const Barrier> barriers_of(const Sight& sight) {
  return {sight.barriers.data(), static_cast<std::size_t>(sight.barrier_count)};
}

int x_of(const Sight& sight, Player player) {
  return player == Player::One ? sight.top_x : sight.bottom_x;
}

bool same_field(const Sight& a, const Sight& b) {
  return a.barrier_count == b.barrier_count && a.barriers == b.barriers;
}

Action toward(int from, int to) {
  return to > from ? Action::Right : to < from ? Action::Left : Action::None;
}

// What a person sees a while after the screen showed it, in the order it
// showed.
class LateEyes {
 public:
  LateEyes(Nanos least, Nanos spread, std::uint64_t seed)
      : least_(least), spread_(spread), chance_(seed) {}

  // The screen as it shows at `now`; false until something has been seen.
  bool see(const Sight& sight, Nanos now) {
    if (!(sight == latest_)) {
      latest_ = sight;
      Nanos at = now + least_ + Nanos(chance_.below(spread_.count() + 1));
      if (!coming_.empty()) at = std::max(at, coming_.back().first);
      coming_.emplace_back(at, sight);
    }
    while (!coming_.empty() && coming_.front().first <= now) {
      seen_ = coming_.front().second;
      sees_ = true;
      coming_.pop_front();
    }
    return sees_;
  }
  const Sight& seen() const { return seen_; }
  computer::Chance& chance() { return chance_; }

 private:
  Nanos least_;
  Nanos spread_;
  computer::Chance chance_;
  Sight latest_;
  Sight seen_;
  bool sees_ = false;
  std::deque<std::pair<Nanos, Sight>> coming_;
};

// Walks to a column chosen once a field, then fires at a rate there.
class Camp final : public Plan {
 public:
  enum class Where { Open, Corner, BarrierEdge };
  Camp(Player player, Where where, double rate, std::uint64_t seed)
      : player_(player),
        where_(where),
        period_(static_cast<long long>(1e9 / rate)),
        chance_(seed) {}

  void act(const Sight& sight, contract::Moment, Nanos now, Hands& hands) override {
    if (!same_field(sight, field_)) {
      field_ = sight;
      target_ = -1;
      next_ = now + ms(250);  // takes the field in
    }
    if (now < next_) return;
    const int me = x_of(sight, player_);
    if (target_ < 0) target_ = choose(me, barriers_of(sight));
    if (me != target_) {
      // One step at a time, each once the last one shows.
      if (me == last_x_ && now < stepped_ + ms(400)) return;
      hands.taps.push_back(toward(me, target_));
      last_x_ = me;
      stepped_ = now;
      next_ = now + ms(120);
      return;
    }
    hands.taps.push_back(Action::Fire);
    const double factor = 0.9 + 0.2 * chance_.fraction();
    next_ = now + Nanos(static_cast<long long>(static_cast<double>(period_.count()) * factor));
  }

 private:
  int choose(int me, std::span<const Barrier> barriers) const {
    using computer::covered;
    int steps = 0;
    int at = me;
    switch (where_) {
      case Where::Open:
        computer::nearest(
            me, [&](int x) { return !covered(x, barriers); }, steps, at);
        return at;
      case Where::Corner:
        return me - computer::kLeftmost <= computer::kRightmost - me ? computer::kLeftmost
                                                                     : computer::kRightmost;
      case Where::BarrierEdge: {
        const auto beside = [&](int x) {
          return !covered(x, barriers) && (covered(computer::moved(x, Action::Left), barriers) ||
                                           covered(computer::moved(x, Action::Right), barriers));
        };
        if (!computer::nearest(me, beside, steps, at)) {
          computer::nearest(
              me, [&](int x) { return !covered(x, barriers); }, steps, at);
        }
        return at;
      }
    }
    return me;
  }

  Player player_;
  Where where_;
  Nanos period_;
  computer::Chance chance_;
  Sight field_;
  int target_ = -1;
  int last_x_ = -1;
  Nanos stepped_{0};
  Nanos next_{0};
};

// Keys at a fixed rate, whatever the screen shows.
class Script final : public Plan {
 public:
  Script(int steps, double rate, bool to_and_fro)
      : steps_(steps), gap_(static_cast<long long>(1e9 / rate)), to_and_fro_(to_and_fro) {}

  void act(const Sight&, contract::Moment, Nanos now, Hands& hands) override {
    if (next_.count() == 0) next_ = now;
    if (now < next_) return;
    next_ += gap_;
    const int phase = count_ / steps_ % 4;
    ++count_;
    if (phase == 1 || phase == 3) {
      hands.taps.push_back(Action::Fire);
    } else {
      hands.taps.push_back(phase == 2 && to_and_fro_ ? Action::Right : Action::Left);
    }
  }

 private:
  int steps_;
  Nanos gap_;
  bool to_and_fro_;
  long long count_ = 0;
  Nanos next_{0};
};

// Reacts to what it saw a while ago, at a person's pace.
class Reactive final : public Plan {
 public:
  Reactive(Player player, std::uint64_t seed) : player_(player), eyes_(ms(200), ms(66), seed) {}

  void act(const Sight& sight, contract::Moment, Nanos now, Hands& hands) override {
    if (!eyes_.see(sight, now) || eyes_.seen().scene != computer::Scene::Battle) return;
    if (!same_field(eyes_.seen(), sight) || now < next_) return;
    const std::span<const Barrier> barriers = barriers_of(eyes_.seen());
    const int me = x_of(sight, player_);  // its own tank it knows
    const int them = x_of(eyes_.seen(), contract::other(player_));
    Action action = Action::None;
    if (computer::hits(me, them, barriers)) {
      if (me != fired_me_ || them != fired_them_) action = Action::Fire;
      fired_me_ = me;
      fired_them_ = them;
    } else if (computer::in_reach(me, them) && !computer::covered(them, barriers)) {
      // Lined up and unable to answer: away.
      action = me >= them ? Action::Right : Action::Left;
      if (computer::moved(me, action) == me) {
        action = action == Action::Right ? Action::Left : Action::Right;
      }
    } else {
      int steps = 0;
      int at = 0;
      if (computer::firing_column(me, them, barriers, steps, at)) action = toward(me, at);
    }
    if (action == Action::None) return;
    hands.taps.push_back(action);
    next_ = now + ms(100) + Nanos(eyes_.chance().below(ms(30).count()));
  }

 private:
  Player player_;
  LateEyes eyes_;
  int fired_me_ = -1;
  int fired_them_ = -1;
  Nanos next_{0};
};

// The yardsticks press at key reads only, one key at most, as they did when
// they were levels of the computer.
class Random final : public Plan {
 public:
  explicit Random(std::uint64_t seed) : chance_(seed) {}
  void act(const Sight&, contract::Moment moment, Nanos now, Hands& hands) override {
    if (moment != contract::Moment::KeyRead || now < next_) return;
    next_ = now + kGap;
    constexpr Action kAny[] = {Action::Left, Action::Right, Action::Fire};
    hands.taps.push_back(kAny[chance_.below(3)]);
  }

 private:
  static constexpr Nanos kGap{33'333'334};
  computer::Chance chance_;
  Nanos next_{0};
};

class Walker final : public Plan {
 public:
  Walker(Player player, std::uint64_t seed) : player_(player), eyes_(ms(250), ms(80), seed) {}
  void act(const Sight& sight, contract::Moment moment, Nanos now, Hands& hands) override {
    if (!eyes_.see(sight, now) || eyes_.seen().scene != computer::Scene::Battle) return;
    if (moment != contract::Moment::KeyRead) return;
    if (!same_field(eyes_.seen(), sight) || now < next_) return;
    const int me = x_of(sight, player_);
    const int them = x_of(eyes_.seen(), contract::other(player_));
    hands.taps.push_back(computer::in_reach(me, them) ? Action::Fire : toward(me, them));
    next_ = now + Nanos(33'333'334);
  }

 private:
  Player player_;
  LateEyes eyes_;
  Nanos next_{0};
};

class Idle final : public Plan {
 public:
  void act(const Sight&, contract::Moment, Nanos, Hands&) override {}
};

class Hold final : public Plan {
 public:
  Hold(Player player, int keys) : player_(player), keys_(keys) {}
  void act(const Sight&, contract::Moment, Nanos, Hands& hands) override {
    if (held_) return;
    held_ = true;
    hands.hold.push_back(computer::key_for(player_, Action::Fire));
    if (keys_ > 1) hands.hold.push_back(computer::key_for(contract::other(player_), Action::Fire));
  }

 private:
  Player player_;
  int keys_;
  bool held_ = false;
};

// "walk10@25" and the like: the steps and the rate after `prefix`.
bool script_numbers(std::string_view name, std::string_view prefix, int& steps, double& rate) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  const std::string rest(name.substr(prefix.size()));
  const std::size_t at = rest.find('@');
  if (at == std::string::npos) return false;
  steps = std::atoi(rest.substr(0, at).c_str());
  rate = std::atof(rest.substr(at + 1).c_str());
  return steps > 0 && rate > 0;
}

}  // namespace

std::unique_ptr<Plan> make_plan(std::string_view name, Player player, std::uint64_t seed) {
  int steps = 0;
  double rate = 0;
  if (name == "camp6") return std::make_unique<Camp>(player, Camp::Where::Open, 6, seed);
  if (name == "camp9") return std::make_unique<Camp>(player, Camp::Where::Open, 9, seed);
  if (name == "camp12") return std::make_unique<Camp>(player, Camp::Where::Open, 12, seed);
  if (name == "corner") return std::make_unique<Camp>(player, Camp::Where::Corner, 8, seed);
  if (name == "edge") return std::make_unique<Camp>(player, Camp::Where::BarrierEdge, 8, seed);
  if (script_numbers(name, "walk", steps, rate)) {
    return std::make_unique<Script>(steps, rate, true);
  }
  if (script_numbers(name, "left", steps, rate)) {
    return std::make_unique<Script>(steps, rate, false);
  }
  if (name == "reactive") return std::make_unique<Reactive>(player, seed);
  if (name == "random") return std::make_unique<Random>(seed);
  if (name == "walker") return std::make_unique<Walker>(player, seed);
  if (name == "idle") return std::make_unique<Idle>();
  if (name == "hold1") return std::make_unique<Hold>(player, 1);
  if (name == "hold2") return std::make_unique<Hold>(player, 2);
  return nullptr;
}

std::vector<std::string> plan_names() {
  return {"camp6",     "camp9",    "camp12",    "corner",    "edge",     "walk3@25", "walk10@10",
          "walk30@10", "walk30@5", "left30@10", "left10@25", "reactive", "random",   "walker"};
}

bool is_plan(std::string_view name) {
  return make_plan(name, Player::One, 1) != nullptr;
}

Person::Person(contract::Platform& inner, Player player, std::unique_ptr<Plan> plan)
    : PlatformLayer(inner), player_(player), plan_(std::move(plan)) {}

void Person::type(contract::Moment moment, contract::InputSink& sink, contract::ScreenView screen) {
  if (moment == contract::Moment::Paused) return;
  const Nanos now = inner().now();
  const Sight& sight = eye_.look(moment, screen);
  const auto key = [&sink](contract::KeyString k) {
    sink.deliver(contract::KeyEvent::keystroke(std::move(k)));
  };
  if (moment != contract::Moment::Put) {
    menus_.see(sight, now);
    if (const contract::KeyString menu = menus_.act(now); !menu.empty()) key(menu);
  }
  if (sight.scene == computer::Scene::Battle) {
    Hands hands;
    plan_->act(sight, moment, now, hands);
    for (Action action : hands.taps) key(computer::key_for(player_, action));
    int source = 0;
    for (const contract::KeyString& held : hands.hold) {
      repeats_.press(++source, *contract::battle_key_player(held), held, now);
      key(held);
    }
  }
  input::deliver_repeats(repeats_, now, due_,
                         [&sink](contract::KeyEvent event) { sink.deliver(event); });
}

void Person::poll(contract::Moment moment, contract::InputSink& sink, contract::ScreenView screen) {
  inner().poll(moment, sink, screen);
  type(moment, sink, screen);
}

void Person::wait_until(Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                        contract::ScreenView screen) {
  inner().wait_until(deadline, moment, sink, screen);
  type(moment, sink, screen);
}

}  // namespace bench

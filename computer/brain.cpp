#include "computer/brain.h"

#include <algorithm>
#include <cstdlib>

#include "computer/rules.h"

namespace computer {

namespace {

std::span<const Barrier> barriers_of(const Sight& sight) {
  return {sight.barriers.data(), static_cast<std::size_t>(sight.barrier_count)};
}

// A tank seen to step the same way this many times in a row is expected to
// go on, for as long as a reaction and a half.
constexpr std::size_t kTrackLength = 3;
constexpr contract::Nanos kLongestLead{400'000'000};
// How long after a field shows the other tank is expected to set off, and
// how fast.
constexpr contract::Nanos kOpening{450'000'000};
constexpr contract::Nanos kFastestWalk{33'333'334};
// A tank seen to move this lately, but not one way, may be anywhere near.
constexpr contract::Nanos kJitterFor{300'000'000};
// Shots from one step off, in a row, that a player fires before it believes
// its eyes.
constexpr int kFruitlessShots = 3;
// The chance, at each key, of a step into a column where the player can be
// hit and cannot answer, when that is the way to a shot.
constexpr double kDare = 0.05;

bool same_field(const Sight& a, const Sight& b) {
  return a.scene == b.scene && a.barrier_count == b.barrier_count && a.barriers == b.barriers;
}

}  // namespace

Brain::Brain(contract::Player player, Level level, std::uint64_t seed)
    : player_(player), profile_(computer::profile(level)), chance_(seed) {}

contract::Nanos Brain::reaction() {
  const auto jitter = profile_.jitter.count();
  return profile_.reaction + contract::Nanos(jitter > 0 ? chance_.below(jitter) : 0);
}

void Brain::see(const Sight& sight, contract::Nanos now) {
  if (!(sight == latest_)) {
    latest_ = sight;
    contract::Nanos visible = now + reaction();
    // Pictures are taken in in the order they showed.
    if (!coming_.empty()) visible = std::max(visible, coming_.back().visible);
    coming_.push_back(Percept{sight, now, visible});
  }
  while (!coming_.empty() && coming_.front().visible <= now) {
    early_shots_ = 0;
    shots_unseen_ = 0;
    known_ = coming_.front();
    knows_ = true;
    coming_.pop_front();
    const int x = player_ == contract::Player::One ? known_.sight.bottom_x : known_.sight.top_x;
    if (!same_field(known_.sight, field_)) {
      // A new field, or none: what the other tank did before is no guide.
      field_ = known_.sight;
      field_shown_ = known_.shown;
      their_track_.clear();
    }
    if (known_.sight.scene != Scene::Battle) continue;
    if (their_track_.empty() || their_track_.back().x != x) {
      their_track_.push_back(Sighting{known_.shown, x});
      while (their_track_.size() > kTrackLength) their_track_.pop_front();
    }
  }
  while (!moves_.empty() && moves_.front().at < known_.shown) moves_.pop_front();
}

bool Brain::startled() const {
  return !knows_ || !same_field(known_.sight, latest_);
}

int Brain::own_x() const {
  int x = player_ == contract::Player::One ? known_.sight.top_x : known_.sight.bottom_x;
  for (const Move& move : moves_) x = moved(x, move.action);
  return x;
}

int Brain::their_x(contract::Nanos now, int& heading) const {
  heading = 0;
  const int seen = player_ == contract::Player::One ? known_.sight.bottom_x : known_.sight.top_x;
  if (!profile_.anticipates) return seen;
  if (profile_.expects_rush && their_track_.size() == 1 &&
      now - profile_.reaction < field_shown_ + kOpening) {
    // Not seen to move yet, but it may have set off, straight at this
    // tank, as fast as keys go, once it saw the field.
    const int me = own_x();
    const int toward = me > seen ? 1 : -1;
    const contract::Nanos off = now - field_shown_ - profile_.reaction;
    if (off.count() <= 0 || std::abs(me - seen) <= kReach) return seen;
    const auto steps = static_cast<int>(off / kFastestWalk);
    heading = toward;
    const int far = std::abs(me - seen) - kReach;
    return seen + toward * std::min(steps * kStep, (far + kStep - 1) / kStep * kStep);
  }
  if (their_track_.size() < kTrackLength) return seen;
  // Steps all the same way, each soon after the one before: it walks on.
  const Sighting& first = their_track_.front();
  const Sighting& last = their_track_.back();
  const int direction = last.x > first.x ? 1 : -1;
  for (std::size_t i = 1; i < their_track_.size(); ++i) {
    const int step = their_track_[i].x - their_track_[i - 1].x;
    if (step * direction <= 0) return seen;
  }
  const contract::Nanos span = last.shown - first.shown;
  const contract::Nanos since = now - last.shown;
  if (span.count() <= 0 || since > kLongestLead) return seen;
  const auto steps = static_cast<int>(since * (static_cast<int>(their_track_.size()) - 1) / span);
  heading = direction;
  return std::clamp(seen + direction * kStep * steps, kLeftmost, kRightmost);
}

Action Brain::think(contract::Nanos now) {
  if (profile_.play == Play::Random) {
    constexpr Action kAny[] = {Action::Left, Action::Right, Action::Fire};
    return kAny[chance_.below(3)];
  }
  int heading = 0;
  const int them = their_x(now, heading);
  Position position{own_x(), them, barriers_of(known_.sight), heading};
  position.jittering = heading == 0 && !their_track_.empty() &&
                       known_.shown - their_track_.back().shown < kJitterFor;
  Slips slips;
  slips.misjudges_reach = chance_.happens(profile_.misjudge);
  slips.forgets_barrier = chance_.happens(profile_.forget_barrier);
  // Shots from one step off that change nothing stop: the other tank is
  // where it was seen.
  slips.fires_early = early_shots_ < kFruitlessShots && chance_.happens(profile_.fire_early);
  slips.dares = chance_.happens(kDare);
  const Action action = choose(position, profile_, slips);
  if (action == Action::Fire) {
    if (std::abs(position.me - position.them) > kReach) ++early_shots_;
    // Shots that change nothing: where its own tank is, it believes its
    // eyes too (a key it pressed came too late for this field).
    if (++shots_unseen_ > 2 * kFruitlessShots) moves_.clear();
  }
  return action;
}

contract::KeyString Brain::act(contract::Nanos now) {
  if (startled() || known_.sight.scene != Scene::Battle) return {};
  if (now < next_key_ || now < result_due_) return {};
  const Action action = think(now);
  if (action == Action::None) return {};
  next_key_ = now + profile_.key_gap;
  if (action == Action::Fire) {
    result_due_ = now;
  } else {
    moves_.push_back(Move{now, action});
  }
  return key_for(player_, action);
}

}  // namespace computer

#include "computer/brain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "computer/rules.h"

namespace computer {

namespace {

using contract::Nanos;

std::span<const Barrier> barriers_of(const Sight& sight) {
  return {sight.barriers.data(), static_cast<std::size_t>(sight.barrier_count)};
}

bool same_field(const Sight& a, const Sight& b) {
  return a.scene == b.scene && a.barrier_count == b.barrier_count && a.barriers == b.barriers;
}

int x_of(const Sight& sight, contract::Player player) {
  return player == contract::Player::One ? sight.top_x : sight.bottom_x;
}

Action opposite(Action action) {
  if (action == Action::Left) return Action::Right;
  if (action == Action::Right) return Action::Left;
  return action;
}

Action toward(int steps) {
  return steps > 0 ? Action::Right : steps < 0 ? Action::Left : Action::None;
}

// A tank seen to step the same way this many times (this way: fewer), each
// no longer than kWalkGap after the one before, is taken to walk on, for
// up to kWalkFor after it was last seen; the last kTrack places it was seen
// at are kept.
constexpr std::size_t kWalkSteps = 3;
constexpr std::size_t kComingSteps = 2;
constexpr Nanos kWalkGap{300'000'000};
constexpr Nanos kWalkFor{1'000'000'000};
constexpr std::size_t kTrack = 4;
// How long the places a tank went to and fro between count; and how long
// they are kept, to see where it drifts.
constexpr Nanos kBand{1'000'000'000};
constexpr Nanos kBandKept{2'000'000'000};
// A tank whose last shots came this regularly fires in a rhythm (the
// spread of the gaps between them against their mean), with a gap from
// kBeat to kSlowestBeat.
constexpr std::size_t kRhythmShots = 4;
constexpr double kRhythmSpread = 0.25;
constexpr Nanos kBeat{60'000'000};
constexpr Nanos kSlowestBeat{450'000'000};
// How long after one of its shots began the step into its reach goes, at
// the soonest and the latest.
constexpr Nanos kAfterBeat{8'000'000};
constexpr Nanos kBeatWindow{40'000'000};
// How far it goes to meet a coming tank beside a barrier.
constexpr int kAmbushSteps = 3;
// Shots in a row from one column, at most.
constexpr int kVolley = 3;
// Shots at one sight before it stops believing it.
constexpr int kShotsAtASight = 2;
// Its keys read this long after it pressed them, of late: the queue is
// crowded, and the screen shows little of where the other tank will be
// when they are read.
constexpr Nanos kCrowded{250'000'000};
// The most steps it expects a tank going to and fro to drift.
constexpr int kDriftSteps = 5;
// A second shot in a sweep is worth it when it reaches this much more of
// where a tank going to and fro was.
constexpr double kSweepWorth = 0.15;
constexpr int kSweepSteps = 4;
// The most of its keys it has under way, pressed and not yet read.
constexpr std::size_t kKeysUnderWay = 3;
// How long it waits before stepping back after offering itself.
constexpr Nanos kFeintLeast{250'000'000};
constexpr Nanos kFeintMost{700'000'000};

}  // namespace

Brain::Brain(contract::Player player, Level level, std::uint64_t seed)
    : player_(player), profile_(computer::profile(level)), chance_(seed) {}

Nanos Brain::reaction() {
  const auto spread = profile_.reaction_spread.count();
  return profile_.reaction + Nanos(spread > 0 ? chance_.below(spread) : 0);
}

Nanos Brain::step_gap() {
  const double factor = 1.0 + profile_.step_spread * (2.0 * chance_.fraction() - 1.0);
  return Nanos(static_cast<std::int64_t>(static_cast<double>(profile_.step_gap.count()) * factor));
}

void Brain::see(const Sight& sight, contract::Moment moment, Nanos now, const Hand& hand) {
  for (OwnKey& key : own_) {
    if (key.read == 0 && key.id <= hand.settled()) {
      key.read = hand.reads();
      lag_ = (lag_ * 3 + (now - key.pressed)) / 4;
      if (key.id == last_fire_) shot_seen_ = now + reaction();
    }
  }
  if (moment == contract::Moment::KeyRead) {
    fresh_x_ = sight.scene == Scene::Battle ? x_of(sight, player_) : -1;
    fresh_reads_ = hand.reads();
    while (!own_.empty() && own_.front().read != 0 && own_.front().read <= fresh_reads_) {
      own_.pop_front();
    }
  }
  if (!(sight == latest_)) {
    latest_ = sight;
    Nanos visible = now + reaction();
    // Pictures are taken in in the order they showed.
    if (!coming_.empty()) visible = std::max(visible, coming_.back().visible);
    coming_.push_back(Percept{sight, now, visible});
  }
  while (!coming_.empty() && coming_.front().visible <= now) {
    take_in(coming_.front());
    coming_.pop_front();
  }
}

void Brain::lost(const std::vector<std::int64_t>& ids) {
  std::erase_if(own_, [&ids](const OwnKey& key) {
    return std::find(ids.begin(), ids.end(), key.id) != ids.end();
  });
  // A shot that never went off shows nothing to wait for.
  if (std::find(ids.begin(), ids.end(), last_fire_) != ids.end()) shot_seen_ = Nanos(0);
}

void Brain::take_in(const Percept& percept) {
  const Sight& sight = percept.sight;
  const bool new_field = !knows_ || !same_field(sight, known_.sight);
  known_ = percept;
  knows_ = true;
  if (new_field) {
    their_track_.clear();
    their_band_.clear();
    their_shot_count_ = 0;
    if (!chord_.empty()) chord_given_up_ = true;
    chord_.clear();
    feint_back_ = Action::None;
    judged_me_ = -1;
    idle_limit_ = percept.visible;
    opening_ = percept.visible + profile_.opening;
  }
  if (sight.scene != Scene::Battle) return;
  const contract::Player other = contract::other(player_);
  const int x = x_of(sight, other);
  if (their_track_.empty() || their_track_.back().x != x) {
    their_track_.push_back(Sighting{percept.shown, x});
    while (their_track_.size() > kTrack) their_track_.pop_front();
    their_band_.push_back(Sighting{percept.shown, x});
  }
  while (their_band_.size() > 1 && percept.shown - their_band_.front().shown > kBandKept) {
    their_band_.pop_front();
  }
  const int shots = sight.shots[contract::index_of(other)];
  if (shots > their_shot_count_) {
    their_shots_.push_back(percept.shown);
    while (their_shots_.size() > kRhythmShots + 1) their_shots_.pop_front();
  }
  their_shot_count_ = shots;
}

bool Brain::ready() const {
  return knows_ && known_.sight.scene == Scene::Battle && latest_.scene == Scene::Battle &&
         same_field(known_.sight, latest_) && fresh_x_ >= 0;
}

int Brain::own_x() const {
  int x = fresh_x_;
  for (const OwnKey& key : own_) x = moved(x, key.action);
  return x;
}

Brain::Estimate Brain::estimate(Nanos now, int me) const {
  Estimate e;
  e.x = x_of(known_.sight, contract::other(player_));
  if (!profile_.anticipates || their_track_.size() < 3) return e;
  // The steps of late all the same way, each soon after the one before.
  const std::size_t last = their_track_.size() - 1;
  const int direction = their_track_[last].x > their_track_[last - 1].x ? 1 : -1;
  std::size_t steps = 0;
  Nanos gap{0};  // at its slowest pace of late: keys that waited in the queue come fast
  for (std::size_t i = last; i > 0; --i) {
    const int step = their_track_[i].x - their_track_[i - 1].x;
    const Nanos took = their_track_[i].shown - their_track_[i - 1].shown;
    if (step * direction <= 0 || std::abs(step) > kStep || took > kWalkGap) break;
    gap = std::max(gap, took);
    ++steps;
  }
  const Nanos since = now - their_track_.back().shown;
  if (gap.count() <= 0 || since > kWalkFor) return e;
  // A tank seen firing since its last step stands where it fires.
  if (!their_shots_.empty() && their_shots_.back() > their_track_.back().shown) return e;
  const bool toward = (me - e.x) * direction > 0;
  // Two steps this way are enough to expect it to come on; any other walk
  // takes three to be believed.
  if (steps < (toward ? kComingSteps : kWalkSteps)) return e;
  e.heading = direction;
  e.toward = toward;
  const int ahead = std::min(static_cast<int>(since / gap), profile_.lead);
  int x = std::clamp(e.x + direction * kStep * ahead, kLeftmost, kRightmost);
  // Coming this way, it is in reach at the latest when it gets here.
  if (toward && (me - x) * direction < 0) x = me;
  e.x = x;
  return e;
}

bool Brain::last_beat(Nanos now, Nanos& at) const {
  if (!profile_.keeps_time || their_shots_.size() < kRhythmShots) return false;
  const std::size_t first = their_shots_.size() - kRhythmShots;
  double sum = 0;
  double squares = 0;
  const auto gaps = static_cast<double>(kRhythmShots - 1);
  for (std::size_t i = first + 1; i < their_shots_.size(); ++i) {
    const auto gap = static_cast<double>((their_shots_[i] - their_shots_[i - 1]).count());
    sum += gap;
    squares += gap * gap;
  }
  const double mean = sum / gaps;
  const double spread = std::sqrt(std::max(0.0, squares / gaps - mean * mean));
  if (mean < static_cast<double>(kBeat.count()) ||
      mean > static_cast<double>(kSlowestBeat.count()) || spread > kRhythmSpread * mean) {
    return false;
  }
  const Nanos beat(static_cast<std::int64_t>(mean));
  const Nanos last = their_shots_.back();
  // Still firing: the last shot no longer ago than a few beats.
  if (now - last > beat * 4) return false;
  at = last + beat * ((now - last) / beat);
  return true;
}

bool Brain::press(Action action, Nanos now, Hand& hand, bool with_next) {
  const std::int64_t id = hand.press(key_for(player_, action), with_next);
  own_.push_back(OwnKey{id, action, 0, now});
  if (action == Action::Fire) {
    last_fire_ = id;
    shot_seen_ = Nanos::max();
    ++shots_at_sight_;
    ++shots_here_;
  } else {
    shots_here_ = 0;
  }
  next_key_ = now + step_gap();
  idle_limit_ =
      now + profile_.restless_least +
      Nanos(chance_.below((profile_.restless_most - profile_.restless_least).count() + 1));
  return true;
}

bool Brain::act_due(Nanos now, Hand& hand) {
  if (!ready() && !chord_.empty()) {
    chord_given_up_ = true;
    chord_.clear();
  }
  if (chord_given_up_) {
    // What of a movement given up it pressed goes in.
    hand.end_movement();
    chord_given_up_ = false;
  }
  if (!ready()) return false;
  if (chord_.empty() || now < chord_at_) return false;
  // The next finger of a movement under way: pressed at its time, so before
  // whatever else the keyboard delivered since.
  const Action action = chord_.front();
  chord_.pop_front();
  if (!chord_.empty()) chord_at_ += gap_before(chord_.front(), action);
  return press(action, now, hand, profile_.together && !chord_.empty());
}

Nanos Brain::gap_before(Action next, Action last) {
  // The shot follows the step into reach as a second finger; the other keys
  // of a movement come at the pace of a walk.
  return next == Action::Fire && last != Action::Fire ? chord_gap() : step_gap() / 2;
}

Nanos Brain::chord_gap() {
  return profile_.chord_least +
         Nanos(chance_.below((profile_.chord_most - profile_.chord_least).count() + 1));
}

bool Brain::act(Nanos now, Hand& hand) {
  if (act_due(now, hand)) return true;
  if (!ready() || !chord_.empty()) return false;
  if (now < next_key_ || hand.holding()) return false;
  std::size_t under_way = 0;
  for (const OwnKey& key : own_) under_way += key.read == 0 ? 1 : 0;
  if (under_way >= kKeysUnderWay) return false;
  crowded_ = lag_ >= kCrowded;
  const Action action = decide(now, under_way);
  if (action == Action::None) return false;
  return press(action, now, hand, profile_.together && !chord_.empty());
}

Action Brain::decide(Nanos now, std::size_t under_way) {
  const std::span<const Barrier> barriers = barriers_of(known_.sight);
  const int me = own_x();
  const Estimate seen = estimate(now, me);
  const int them = seen.x;
  if (me != judged_me_ || them != judged_them_) {
    // A new sight: how it judges it, once.
    judged_me_ = me;
    judged_them_ = them;
    misjudges_ = chance_.happens(profile_.misjudge);
    forgets_ = chance_.happens(profile_.forget_barrier);
    shots_at_sight_ = 0;
  }
  const int gap = std::abs(me - them);
  const bool free = !covered(me, barriers) || forgets_;
  const bool shot_under_way = now < shot_seen_;
  const bool they_can_hit = in_reach(me, them) && !covered(them, barriers);
  // Shots from one column that changed nothing: the other tank is not
  // where it seems. It moves on rather than fire a volley.
  if (shots_here_ >= kVolley && !shot_under_way) {
    const Action away = me >= them ? Action::Right : Action::Left;
    return moved(me, away) != me ? away : opposite(away);
  }
  if (free && !shot_under_way && shots_at_sight_ < kShotsAtASight &&
      (gap <= kReach || (gap <= kReach + kStep && misjudges_))) {
    return Action::Fire;
  }
  if (they_can_hit) {
    // Its own shot under way, it sees what it does; else out of the other
    // tank's reach, the shorter way.
    if (free && shot_under_way) return Action::None;
    int steps = 0;
    int at = 0;
    const auto out = [&](int x) { return !in_reach(x, them); };
    if (nearest(me, out, steps, at)) return toward(steps);
  }
  // A tank coming this way is let come, and met with a shot as it arrives,
  // best beside a barrier's cover, where its last step into reach is
  // covered and its shot stopped; else where a shot can be fired from,
  // away from it.
  if (seen.toward) {
    const int side = them > me ? kStep : -kStep;
    const auto ambush = [&](int x) {
      return std::abs(x - me) <= kAmbushSteps * kStep && !covered(x, barriers) &&
             covered(x + side, barriers) && (them - x) * side > 2 * kStep;
    };
    int steps = 0;
    int at = 0;
    if (nearest(me, ambush, steps, at) && steps != 0) {
      const Action step = toward(steps);
      if (!in_reach(moved(me, step), them)) return step;
    }
    if (free) return Action::None;
    const int away = them < me ? 1 : -1;
    const auto open = [&](int x) { return !covered(x, barriers) && (x - me) * away >= 0; };
    if (nearest(me, open, steps, at)) return toward(steps);
  }
  if (feint_back_ != Action::None) {
    if (now < feint_at_) return Action::None;
    const Action back = feint_back_;
    feint_back_ = Action::None;
    return back;
  }
  // At a new field it first sees whether the other tank sets off.
  if (now < opening_ && their_track_.size() == 1) return Action::None;
  int steps = 0;
  int target = 0;
  // With the queue crowded, its keys go in long after it pressed them: a
  // tank going to and fro is anywhere it went of late when they do. It
  // aims where that tank was most of the time, keeps a step further off,
  // and goes in and out as one movement.
  bool there = false;
  bool back = false;
  for (std::size_t i = 1; i < their_band_.size(); ++i) {
    there = there || their_band_[i].x > their_band_[i - 1].x;
    back = back || their_band_[i].x < their_band_[i - 1].x;
  }
  const bool crowded = crowded_ && profile_.anticipates && there && back;
  if (crowded) return crowded_play(now, me, them, under_way);
  if (!firing_column(me, them, barriers, steps, target)) return lurk(me, them, now);
  const Action step = toward(steps);
  const int next = moved(me, step);
  const bool entering = in_reach(next, them) && !covered(them, barriers);
  // A tank that went to and fro of late may be anywhere it went: not into
  // the reach of those places but with the shot, as one movement.
  if (!entering && seen.heading == 0 && profile_.anticipates) {
    for (const Sighting& s : their_band_) {
      if (known_.shown - s.shown > kBand && &s != &their_band_.back()) continue;
      if (in_reach(next, s.x) && !covered(s.x, barriers)) return Action::None;
    }
  }
  // One step short of its reach only from where its tank is too: a key
  // still on its way may come after the other tank moved.
  if (!entering && std::abs(next - them) <= kReach + kStep && under_way > 0) return Action::None;
  if (!entering) return step;
  // Only from where its tank is: its keys still on their way first.
  if (under_way > 0) return Action::None;
  // Into its reach: the steps that take it to where it can fire, then the
  // shot, as one movement.
  // Against a tank that fires in a rhythm, just after one of its shots.
  Nanos beat_at{0};
  if (last_beat(now, beat_at) && !(now >= beat_at + kAfterBeat && now < beat_at + kBeatWindow)) {
    return Action::None;
  }
  return go_in(now, steps, hits(them, target, barriers));
}

bool Brain::steps_back() const {
  return profile_.steps_back == Profile::StepsBack::Always ||
         (profile_.steps_back == Profile::StepsBack::WhenCrowded && crowded_);
}

Action Brain::go_in(Nanos now, int steps, bool answered) {
  // The steps that take it to where it can fire, then the shot, as one
  // movement; and out again as many steps, should the shot miss where a
  // shot can answer.
  const Action step = toward(steps);
  const int taken = std::abs(steps);
  for (int i = 1; i < taken; ++i) chord_.push_back(step);
  chord_.push_back(Action::Fire);
  if (steps_back() && answered) {
    for (int i = 0; i < taken; ++i) chord_.push_back(opposite(step));
  }
  const Action first = taken == 0 ? Action::Fire : step;
  if (taken == 0) chord_.pop_front();
  if (!chord_.empty()) chord_at_ = now + gap_before(chord_.front(), first);
  return first;
}

Action Brain::crowded_play(Nanos now, int me, int them, std::size_t under_way) {
  const std::span<const Barrier> barriers = barriers_of(known_.sight);
  // How long it was seen at each place of late.
  struct Place {
    int x;
    Nanos seen;
  };
  std::vector<Place> places;
  for (std::size_t i = 0; i < their_band_.size(); ++i) {
    const Nanos until = i + 1 < their_band_.size() ? their_band_[i + 1].shown : known_.shown;
    places.push_back({their_band_[i].x, std::max(Nanos(1), until - their_band_[i].shown)});
  }
  if (places.empty()) places.push_back({them, Nanos(1)});
  // Where the places drift, by the time its keys are read: the time-weighted
  // middle of the later half against the earlier one.
  if (places.size() > 2) {
    const Nanos first = their_band_.front().shown;
    const Nanos span = known_.shown - first;
    double early = 0, early_t = 0, late = 0, late_t = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
      const bool later = their_band_[i].shown - first >= span / 2;
      const auto t = static_cast<double>(places[i].seen.count());
      (later ? late : early) += t * places[i].x;
      (later ? late_t : early_t) += t;
    }
    if (early_t > 0 && late_t > 0 && span.count() > 0) {
      const double per_ns =
          (late / late_t - early / early_t) / (static_cast<double>(span.count()) / 2);
      const double ahead = per_ns * static_cast<double>((lag_ + (now - known_.shown)).count());
      const int shift =
          std::clamp(static_cast<int>(std::lround(ahead / kStep)), -kDriftSteps, kDriftSteps) *
          kStep;
      for (Place& p : places) p.x = std::clamp(p.x + shift, kLeftmost, kRightmost);
    }
  }
  Nanos total{0};
  for (const Place& p : places) total += p.seen;
  const auto presence = [&](int column) {
    Nanos in{0};
    for (const Place& p : places) in += hits(column, p.x, barriers) ? p.seen : Nanos(0);
    return static_cast<double>(in.count()) / static_cast<double>(total.count());
  };
  // It might be hit where they were seen, or where they drift to.
  const auto exposed = [&](int column, int margin) {
    const auto near = [&](int x) {
      return std::abs(column - x) <= kReach + margin && !covered(x, barriers);
    };
    return std::any_of(places.begin(), places.end(), [&](const Place& p) { return near(p.x); }) ||
           std::any_of(their_band_.begin(), their_band_.end(),
                       [&](const Sighting& s) { return near(s.x); });
  };
  // The column to fire from: the most of that time in its reach, a step
  // nearer worth a twentieth.
  int best_steps = 0;
  double best = 0;
  for (const Action way : {Action::Left, Action::Right}) {
    int x = me;
    for (int n = 0; n <= kMostSteps; ++n) {
      const double score = presence(x) - 0.05 * n;
      if (score > best) {
        best = score;
        best_steps = way == Action::Left ? -n : n;
      }
      const int further = moved(x, way);
      if (further == x) break;
      x = further;
    }
  }
  if (best <= 0) return lurk(me, them, now);
  // Where it might be hit, out: away from the place it aims at.
  if (exposed(me, 0) && !(under_way == 0 && now >= shot_seen_)) {
    const Action away = best_steps > 0 ? Action::Left : Action::Right;
    if (best_steps != 0 && moved(me, away) != me) return away;
  }
  const Action step = toward(best_steps);
  const int next = moved(me, step);
  // Outside its reach, a step further off than it went, it walks up; from
  // there it goes in with the shot, its keys before all read.
  if (best_steps != 0 && !exposed(next, 2 * kStep)) return step;
  if (under_way > 0 || now < shot_seen_) return Action::None;
  int target = me;
  for (int i = 0; i < std::abs(best_steps); ++i) target = moved(target, step);
  // A second shot further on, as a person sweeps a band: where the most of
  // the time the first one does not reach is.
  const Action on = best_steps != 0 ? step
                    : presence(moved(me, Action::Right)) >= presence(moved(me, Action::Left))
                        ? Action::Right
                        : Action::Left;
  const auto extra = [&](int column) {
    Nanos in{0};
    for (const Place& p : places) {
      in += hits(column, p.x, barriers) && !hits(target, p.x, barriers) ? p.seen : Nanos(0);
    }
    return static_cast<double>(in.count()) / static_cast<double>(total.count());
  };
  int further = target;
  int best_more = 0;
  double best_extra = kSweepWorth;
  for (int n = 1; n <= kSweepSteps && moved(further, on) != further; ++n) {
    further = moved(further, on);
    if (extra(further) > best_extra) {
      best_extra = extra(further);
      best_more = n;
    }
  }
  const bool answered = exposed(target, 0) || best_more > 0;
  const Action first = go_in(now, best_steps, answered);
  if (best_more > 0) {
    // The same movement, with the second shot before the steps back.
    const int taken = std::abs(best_steps);
    chord_.clear();
    for (int i = 1; i < taken; ++i) chord_.push_back(step);
    if (taken > 0) chord_.push_back(Action::Fire);
    for (int i = 0; i < best_more; ++i) chord_.push_back(on);
    chord_.push_back(Action::Fire);
    if (steps_back()) {
      for (int i = 0; i < taken + best_more; ++i) chord_.push_back(opposite(on));
    }
    chord_at_ = now + gap_before(chord_.front(), first);
  }
  return first;
}

Action Brain::lurk(int me, int them, Nanos now) {
  const std::span<const Barrier> barriers = barriers_of(known_.sight);
  // Where it must come out: the nearest place either way from which it can
  // be hit; and beside it the column to wait in, the nearest of those that
  // can hit it there.
  int best = -1;
  int best_steps = 0;
  for (const Action way : {Action::Left, Action::Right}) {
    int out = them;
    for (int n = 0; n < kMostSteps; ++n) {
      const int further = moved(out, way);
      if (further == out) break;
      out = further;
      int steps = 0;
      int at = 0;
      if (!firing_column(me, out, barriers, steps, at)) continue;
      if (best < 0 || std::abs(steps) < std::abs(best_steps)) {
        best = at;
        best_steps = steps;
      }
      break;
    }
  }
  if (best >= 0 && best_steps != 0) return toward(best_steps);
  return restless(me, now);
}

Action Brain::restless(int me, Nanos now) {
  if (now < idle_limit_) return Action::None;
  // Steps out and back, offering itself: the way with room, at random.
  Action way = chance_.happens(0.5) ? Action::Left : Action::Right;
  if (moved(me, way) == me) way = opposite(way);
  feint_back_ = opposite(way);
  feint_at_ = now + kFeintLeast + Nanos(chance_.below((kFeintMost - kFeintLeast).count() + 1));
  return way;
}

}  // namespace computer

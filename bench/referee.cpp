#include "bench/referee.h"

#include <algorithm>
#include <chrono>

#include "computer/rules.h"
#include "contract/controls.h"

namespace bench {

namespace {

using contract::Nanos;

double seconds(Nanos t) {
  return std::chrono::duration<double>(t).count();
}

std::array<computer::Barrier, 2> barriers_of(const battle::BattleState& s) {
  return {computer::Barrier{s.barrier1.x, s.barrier1.y},
          computer::Barrier{s.barrier2.x, s.barrier2.y}};
}

int x_of(const battle::BattleState& s, std::size_t tank) {
  return tank == 0 ? s.player1.x : s.player2.x;
}

bool same_field(const battle::BattleState& a, const battle::BattleState& b) {
  return a.barrier1.x == b.barrier1.x && a.barrier1.y == b.barrier1.y &&
         a.barrier2.x == b.barrier2.x && a.barrier2.y == b.barrier2.y &&
         a.player1.armour == b.player1.armour && a.player2.armour == b.player2.armour;
}

constexpr Nanos kStepGapLimit = std::chrono::seconds(1);
constexpr int kBlindVolley = 4;

}  // namespace

void PlayFigures::add(const PlayFigures& o) {
  shots += o.shots;
  hits += o.hits;
  blind_volleys += o.blind_volleys;
  longest_blind = std::max(longest_blind, o.longest_blind);
  steps += o.steps;
  step_sum += o.step_sum;
  step_squares += o.step_squares;
  field_reactions.insert(field_reactions.end(), o.field_reactions.begin(), o.field_reactions.end());
  target_reactions.insert(target_reactions.end(), o.target_reactions.begin(),
                          o.target_reactions.end());
}

Referee::Referee(contract::Platform& inner, std::array<std::optional<computer::Level>, 2> levels,
                 Nanos field_limit)
    : PlatformLayer(inner), field_limit_(field_limit) {
  for (std::size_t t = 0; t < 2; ++t) seats_[t].played = levels[t].has_value();
}

void Referee::Keys::deliver(const contract::KeyEvent& event) {
  if (event.kind == contract::KeyEvent::Kind::Key) owner_.delivered(event.key);
  sink_.deliver(event);
}

void Referee::poll(contract::Moment moment, contract::InputSink& sink,
                   contract::ScreenView screen) {
  Keys keys(*this, sink);
  inner().poll(moment, keys, screen);
}

void Referee::wait_until(Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                         contract::ScreenView screen) {
  Keys keys(*this, sink);
  inner().wait_until(deadline, moment, keys, screen);
}

void Referee::delivered(const contract::KeyString& key) {
  const contract::BattleKey* battle_key = contract::find_battle_key(key);
  if (battle_key == nullptr || !last_) return;
  Seat& seat = seats_[static_cast<std::size_t>(battle_key->player)];
  if (!seat.played) return;
  const Nanos now = inner().now();
  if (!seat.keyed_this_field) {
    seat.keyed_this_field = true;
    seat.figures.field_reactions.push_back(seconds(now - field_start_));
  }
  if (battle_key->action == contract::TankAction::Fire) {
    if (seat.target_since) {
      seat.figures.target_reactions.push_back(seconds(now - *seat.target_since));
      seat.target_since.reset();
    }
    return;
  }
  if (seat.last_step && now - *seat.last_step < kStepGapLimit) {
    const double gap = seconds(now - *seat.last_step);
    ++seat.figures.steps;
    seat.figures.step_sum += gap;
    seat.figures.step_squares += gap * gap;
  }
  seat.last_step = now;
}

void Referee::battle_pass(const battle::BattleState& state) {
  const Nanos now = inner().now();
  const std::array<computer::Barrier, 2> barriers = barriers_of(state);
  const bool new_field = !last_ || !same_field(*last_, state);
  for (std::size_t t = 0; t < 2; ++t) {
    Seat& seat = seats_[t];
    const int me = x_of(state, t);
    const int them = x_of(state, 1 - t);
    if (new_field) {
      seat.covered_since.reset();
      seat.keyed_this_field = false;
      seat.target_since.reset();
      seat.run = 0;
    }
    if (!computer::covered(me, barriers)) {
      seat.covered_since.reset();
    } else if (!seat.covered_since) {
      seat.covered_since = now;
    }
    const bool hittable = computer::hits(me, them, barriers);
    if (!hittable) {
      seat.target_since.reset();
    } else if (!new_field && !seat.target_since && me == x_of(*last_, t) &&
               !computer::hits(me, x_of(*last_, 1 - t), barriers)) {
      seat.target_since = now;  // it came into reach
    }
  }
  if (new_field) field_start_ = now;
  if (!first_battle_) first_battle_ = now;
  state_ = state;
  last_ = state;
  for (const Seat& seat : seats_) {
    if (seat.covered_since && now - *seat.covered_since >= field_limit_) {
      cannot_end_ = true;
      throw contract::QuitRequested{};
    }
  }
}

void Referee::key_read(const contract::KeyString& key) {
  inner().key_read(key);
  if (!state_) return;
  const battle::BattleState state = *state_;
  state_.reset();
  const contract::BattleKey* battle_key = contract::find_battle_key(key);
  if (battle_key == nullptr) return;
  const auto tank = static_cast<std::size_t>(battle_key->player);
  Seat& seat = seats_[tank];
  if (!seat.played) return;
  ++seat.reads;
  if (battle_key->action != contract::TankAction::Fire) {
    seat.run = 0;
    return;
  }
  const int me = x_of(state, tank);
  ++seat.figures.shots;
  if (computer::hits(me, x_of(state, 1 - tank), barriers_of(state))) {
    ++seat.figures.hits;
    seat.run = 0;
    return;
  }
  seat.run = seat.run_x == me ? seat.run + 1 : 1;
  seat.run_x = me;
  if (seat.run == kBlindVolley) ++seat.figures.blind_volleys;
  seat.figures.longest_blind = std::max(seat.figures.longest_blind, seat.run);
}

}  // namespace bench

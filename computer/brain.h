#pragma once
// One tank's player: sees every picture the screen shows, takes each change
// in only after its reaction time, and answers with keys at a person's pace.
//
// Where its own tank is it knows as a player knows the keys they pressed:
// from the last picture, and the keys of its own that the game has not
// shown yet (the hand says which read took each). The other tank, its
// beams, the barriers and every new field it knows only a reaction time
// after they showed. Until it has taken in a new field it presses nothing.
//
// How it plays:
// - It fires when its beam would hit, as far as it can tell, and not again
//   from the same place at the same sight before it has seen what the shot
//   did, nor more than three times from one column; at a level's rate it
//   misjudges a step's distance or forgets a barrier.
// - It steps out of the reach of a tank that can hit it when it cannot hit
//   back, and after a shot of its own that missed.
// - A tank coming towards it it lets come and meets with a shot as it
//   arrives, beside a barrier's cover if one is near. At a new field it
//   first waits a moment to see whether the other tank sets off.
// - Else it walks to the nearest column it can hit from, one step short of
//   the other tank's reach (and of wherever a tank going to and fro went of
//   late) only once its own keys are read. The step into reach is the
//   dangerous one: it takes it as a person does, the shot following the
//   step at once, as one movement of two fingers (at some levels, reaching
//   the keyboard as one); a level that keeps time takes it just after a
//   shot of a tank that fires in a rhythm. Where the other tank can answer,
//   a level that steps back goes out again in the same movement.
// - In a crowded queue (its own keys read long after it pressed them), a
//   tank going to and fro is anywhere it went of late by the time its keys
//   are read: it aims where that tank was most of the time, shifted the way
//   it drifts, keeps a step further off, and goes in, fires (a second shot
//   further on where that reaches more) and out again as one movement.
// - A tank that cannot be hit from anywhere (its column and those beside it
//   under a barrier) cannot hit anyone either: it waits for it beside the
//   place where it must come out, and does not stand still for long: it
//   steps out and back, offering itself, to draw it out.

#include <cstdint>
#include <deque>

#include "computer/chance.h"
#include "computer/hand.h"
#include "computer/level.h"
#include "computer/sight.h"
#include "computer/tank_keys.h"
#include "contract/platform.h"

namespace computer {

class Brain {
 public:
  Brain(contract::Player player, Level level, std::uint64_t seed);

  // The picture handed over at `moment`, at `now`, with the hand as it is.
  void see(const Sight& sight, contract::Moment moment, contract::Nanos now, const Hand& hand);
  // The key it presses at `now`, if any, into `hand`; true when it pressed.
  bool act(contract::Nanos now, Hand& hand);
  // Only the next key of a movement under way, if it is due by `now`: what
  // it pressed before the keyboard's keys of this moment came.
  bool act_due(contract::Nanos now, Hand& hand);

  // Its presses the hand gave up, which never reach the game.
  void lost(const std::vector<std::int64_t>& ids);

  contract::Player player() const { return player_; }
  const Profile& profile() const { return profile_; }

 private:
  struct Percept {
    Sight sight;
    contract::Nanos shown;    // when the screen showed it
    contract::Nanos visible;  // when the player has taken it in
  };
  struct OwnKey {
    std::int64_t id;
    Action action;
    std::int64_t read = 0;  // the read that took it (counted as the hand counts), 0: not yet
    contract::Nanos pressed{0};
  };
  struct Sighting {
    contract::Nanos shown;
    int x;
  };

  contract::Nanos reaction();
  contract::Nanos step_gap();
  contract::Nanos chord_gap();
  // The time before the next key of a movement, `next`, after `last`.
  contract::Nanos gap_before(Action next, Action last);
  void take_in(const Percept& percept);
  bool ready() const;
  int own_x() const;
  // Where the other tank is now, as far as the player can tell, with its
  // own tank at `me`, and the way it walks (0: not seen to walk).
  struct Estimate {
    int x = 0;
    int heading = 0;
    bool toward = false;  // it walks towards `me`
  };
  Estimate estimate(contract::Nanos now, int me) const;
  // When the other tank's last shot was due, if it fires in a rhythm.
  bool last_beat(contract::Nanos now, contract::Nanos& at) const;
  // `with_next`: the key goes in with the next one, as one movement.
  bool press(Action action, contract::Nanos now, Hand& hand, bool with_next = false);
  // The decision at `now` when nothing is under way; None to wait.
  // The decision at `now`, with `under_way` of its keys not yet read; None
  // to wait.
  Action decide(contract::Nanos now, std::size_t under_way);
  Action lurk(int me, int them, contract::Nanos now);
  // The steps to where it fires (`steps`, signed), the shot, and as many
  // back when `answered` (and the level steps back): one movement.
  Action go_in(contract::Nanos now, int steps, bool answered);
  // Whether it steps back after a shot into the other tank's reach, now.
  bool steps_back() const;
  // The decision with the queue crowded, against a tank going to and fro.
  Action crowded_play(contract::Nanos now, int me, int them, std::size_t under_way);
  Action restless(int me, contract::Nanos now);

  contract::Player player_;
  Profile profile_;
  Chance chance_;

  // What it takes in.
  std::deque<Percept> coming_;  // pictures not yet taken in, oldest first
  Percept known_{};             // the picture it acts on
  bool knows_ = false;
  Sight latest_;                             // the screen as it shows now
  std::deque<Sighting> their_track_;         // where the other tank was seen, oldest first
  std::deque<Sighting> their_band_;          // and where, over the last second
  std::deque<contract::Nanos> their_shots_;  // when its beams began showing, oldest first
  int their_shot_count_ = 0;

  // Its own tank.
  int fresh_x_ = -1;              // in the last picture of a key read
  std::int64_t fresh_reads_ = 0;  // the reads that picture shows
  std::deque<OwnKey> own_;        // its keys the pictures do not show yet
  std::int64_t last_fire_ = 0;    // its last shot's press
  contract::Nanos shot_seen_{0};  // when that shot's outcome is taken in

  // Its pace.
  contract::Nanos next_key_{0};    // no step before
  contract::Nanos idle_limit_{0};  // standing still past this, it moves
  contract::Nanos opening_{0};     // before this a new field's opening
  std::deque<Action> chord_;       // the rest of a movement under way
  contract::Nanos chord_at_{0};    // its next key then
  bool chord_given_up_ = false;    // a movement broken off (a new field)

  // Its judgement of the sight before it: the slips it makes there, and the
  // shots it fired at it.
  int judged_me_ = -1;
  int judged_them_ = -1;
  bool misjudges_ = false;
  bool forgets_ = false;
  int shots_at_sight_ = 0;
  bool crowded_ = false;    // the queue, at the last decision
  contract::Nanos lag_{0};  // from its keys' press to their read, of late
  // Its shots since it last moved; not begun again at a new field, where
  // shots it pressed in the last one may still be read.
  int shots_here_ = 0;
  Action feint_back_ = Action::None;  // the step back after offering itself
  contract::Nanos feint_at_{0};       // and when
};

}  // namespace computer

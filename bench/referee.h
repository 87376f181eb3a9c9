#pragma once
// The tournament's referee: a layer between the game and the computer that
// watches one match as the game plays it (every key handed to the game,
// every key read, the battle's state before each read) and keeps, for each
// tank the computer plays, what shows how it plays: its shots and hits, its
// runs of shots from a column that cannot reach, the gaps between its steps,
// how soon it answers a new field and a tank that comes into its reach.
//
// It also calls a match that cannot end: one in which a tank has stayed in
// the columns a barrier covers for `field_limit` of a field, where its shots
// are stopped and, unless a column beside it is open, none can reach it
// (the match stops there).

#include <array>
#include <optional>
#include <vector>

#include "battle/battle_state.h"
#include "battle/match_record.h"
#include "computer/level.h"
#include "computer/tank_keys.h"
#include "contract/platform_layer.h"

namespace bench {

// Figures of one level's play, summed over matches.
struct PlayFigures {
  long shots = 0;
  long hits = 0;
  long blind_volleys = 0;  // runs of more than 3 shots from one column that cannot reach
  int longest_blind = 0;   // the longest such run
  long steps = 0;          // gaps between steps, under a second, measured
  double step_sum = 0;     // their sum and sum of squares, in seconds
  double step_squares = 0;
  std::vector<double> field_reactions;   // seconds from a new field to its first key
  std::vector<double> target_reactions;  // from a tank coming into its reach to its shot

  void add(const PlayFigures& other);
};

class Referee final : public contract::PlatformLayer {
 public:
  // `levels[t]`: the level that plays tank t (0 top, 1 bottom), if the
  // computer plays it.
  Referee(contract::Platform& inner, std::array<std::optional<computer::Level>, 2> levels,
          contract::Nanos field_limit);

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  void key_read(const contract::KeyString& key) override;

  // The battle's state before each of its key reads (flow::Observer's).
  void battle_pass(const battle::BattleState& state);

  bool cannot_end() const { return cannot_end_; }
  // The keys of tank t the game has read in battles, and when the first
  // battle began (none before).
  long reads(int tank) const { return seats_[static_cast<std::size_t>(tank)].reads; }
  std::optional<contract::Nanos> first_battle() const { return first_battle_; }
  const PlayFigures& figures(int tank) const {
    return seats_[static_cast<std::size_t>(tank)].figures;
  }

 private:
  class Keys final : public contract::InputSink {
   public:
    Keys(Referee& owner, contract::InputSink& sink) : owner_(owner), sink_(sink) {}
    void deliver(const contract::KeyEvent& event) override;

   private:
    Referee& owner_;
    contract::InputSink& sink_;
  };
  struct Seat {
    bool played = false;
    PlayFigures figures;
    int run = 0;  // shots in a row from one column that cannot reach
    int run_x = -1;
    std::optional<contract::Nanos> last_step;
    bool keyed_this_field = false;
    std::optional<contract::Nanos> target_since;   // the other tank came into its reach
    std::optional<contract::Nanos> covered_since;  // in this field
    long reads = 0;
  };

  void delivered(const contract::KeyString& key);

  std::array<Seat, 2> seats_;
  contract::Nanos field_limit_;
  std::optional<battle::BattleState> state_;  // before the coming read
  std::optional<battle::BattleState> last_;   // of the last pass
  contract::Nanos field_start_{0};
  std::optional<contract::Nanos> first_battle_;
  bool cannot_end_ = false;
};

}  // namespace bench

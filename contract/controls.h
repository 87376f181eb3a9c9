#pragma once
// The controls: the keys each player's tank answers to, and what a gamepad's
// controls give. The game moves its tanks on these keys; everything below it
// that must know whose key a keystroke is (each player's repeat of held keys,
// the pads, online play, where each side drives its own tank) asks here.
//
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "contract/key_event.h"

namespace contract {

// The two players: player 1 drives the top tank, player 2 the bottom one.
enum class Player { One, Two };
inline constexpr std::array<Player, 2> kPlayers = {Player::One, Player::Two};

// Where `player` is in a table of both players: 0 for player 1, 1 for player 2.
constexpr std::size_t index_of(Player player) {
  return static_cast<std::size_t>(player);
}

constexpr Player other(Player player) {
  return player == Player::One ? Player::Two : Player::One;
}

// What a battle key makes its player's tank do.
enum class TankAction { Left, Right, Fire };

struct BattleKey {
  std::string_view key;
  Player player;
  TankAction action;
};

// Every key a tank answers to. The first key of a player's action is the
// one that the pads and the remapping give for it.
inline constexpr std::array<BattleKey, 8> kBattleKeys = {{
    {",", Player::One, TankAction::Left},
    {"<", Player::One, TankAction::Left},
    {".", Player::One, TankAction::Right},
    {">", Player::One, TankAction::Right},
    {" ", Player::One, TankAction::Fire},
    {"4", Player::Two, TankAction::Left},
    {"6", Player::Two, TankAction::Right},
    {"0", Player::Two, TankAction::Fire},
}};

// The battle key that `key` is, or null.
constexpr const BattleKey* find_battle_key(std::string_view key) {
  for (const BattleKey& b : kBattleKeys) {
    if (b.key == key) return &b;
  }
  return nullptr;
}

// The player whose tank answers to `key`, if any.
constexpr std::optional<Player> battle_key_player(std::string_view key) {
  const BattleKey* b = find_battle_key(key);
  if (b == nullptr) return std::nullopt;
  return b->player;
}

// The key that makes `player`'s tank do `action`.
constexpr std::string_view player_key(Player player, TankAction action) {
  for (const BattleKey& b : kBattleKeys) {
    if (b.player == player && b.action == action) return b.key;
  }
  return {};
}

// `key` made a key of `player`: the other player's battle key becomes this
// player's key for the same action; every other key stays as it is.
inline KeyString as_player_key(Player player, const KeyString& key) {
  const BattleKey* b = find_battle_key(key);
  if (b == nullptr || b->player == player) return key;
  return KeyString(player_key(player, b->action));
}

// A gamepad's controls, named by position (as a standard pad mapping names
// them): the south button is A on many pads, east B, west X, north Y.
enum class PadControl {
  DpadLeft,
  DpadRight,
  StickLeft,
  StickRight,
  South,
  RightTrigger,
  Start,
  Back,
  West,
  North,
  East,
  LeftShoulder,
};
inline constexpr int kPadControls = 12;

// What a pad control gives: either the pad's player's battle key for
// `action`, held and repeated like the keyboard's battle keys, or one
// keystroke `key` per press whatever screen runs.
struct PadBinding {
  PadControl control;
  std::optional<TankAction> action;
  std::string_view key;
};

inline constexpr std::array<PadBinding, kPadControls> kPadBindings = {{
    {PadControl::DpadLeft, TankAction::Left, {}},
    {PadControl::DpadRight, TankAction::Right, {}},
    {PadControl::StickLeft, TankAction::Left, {}},
    {PadControl::StickRight, TankAction::Right, {}},
    {PadControl::South, TankAction::Fire, {}},
    {PadControl::RightTrigger, TankAction::Fire, {}},
    {PadControl::Start, std::nullopt, "P"},
    {PadControl::Back, std::nullopt, "Q"},
    {PadControl::West, std::nullopt, "C"},
    {PadControl::North, std::nullopt, "Y"},
    {PadControl::East, std::nullopt, "N"},
    {PadControl::LeftShoulder, std::nullopt, "I"},
}};

constexpr const PadBinding& pad_binding(PadControl control) {
  return kPadBindings[static_cast<std::size_t>(control)];
}
static_assert([] {
  for (std::size_t i = 0; i < kPadBindings.size(); ++i) {
    if (static_cast<std::size_t>(kPadBindings[i].control) != i) return false;
  }
  return true;
}());

// The analogue controls count as pushed past their "on" travel and as let go
// again only back within their "off" travel, so that a control resting near
// one threshold does not chatter. Travel runs to 32767.
inline constexpr int kStickOn = 16000;
inline constexpr int kStickOff = 12000;
inline constexpr int kTriggerOn = 24000;
inline constexpr int kTriggerOff = 8000;

// The stick's side (-1 left, 0 centre, 1 right) at `value`, having been at
// `side`.
constexpr int stick_side(int side, int value) {
  if (value <= -kStickOn) return -1;
  if (value >= kStickOn) return 1;
  if (value > -kStickOff && value < kStickOff) return 0;
  return side;
}

// Whether the trigger is pulled at `value`, having been pulled or not.
constexpr bool trigger_pulled(bool pulled, int value) {
  return pulled ? value > kTriggerOff : value >= kTriggerOn;
}

}  // namespace contract

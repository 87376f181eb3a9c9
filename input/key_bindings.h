#pragma once
// The players' own keys: which key drives each player's left, right and
// fire. A bound key reaches the game as the game's own key for its action
// (contract/controls.h), so the game, recordings, online play and each
// player's repeat see the same keys whoever chose which; the game's own
// keys work beside them unless bound to another action.
//
// Bindings are written as text, the window's settings file
// ($XDG_CONFIG_HOME/murgolax/keys.conf) and the page's settings alike:
//
//   # comments and blank lines are ignored
//   set = keypad          the set to start from: keypad (player 2 on the
//                         keypad's 4, 6 and 0) or letters (player 2 on A,
//                         D and S, for keyboards without a keypad)
//   player1.left = j      a key for one action, overriding the set's
//   player2.fire = space
//
// A key is a printable character (a letter stands for both its cases) or
// one of the names of kKeyNames. The menu letters (P, I, Q, C, Y, N) are
// refused, and so is one key for two actions.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "contract/controls.h"
#include "contract/key_event.h"

namespace input {

// A settings text that cannot be used; the message starts "line N: ".
class BindingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sets of keys to start from.
enum class KeySet { Keypad, Letters };

struct KeySetName {
  KeySet set;
  std::string_view name;
};
inline constexpr std::array<KeySetName, 2> kKeySets = {{
    {KeySet::Keypad, "keypad"},
    {KeySet::Letters, "letters"},
}};

// The keys without a printable character that may be bound, by name.
struct KeyName {
  std::string_view name;
  std::string_view key;  // its key string
};
inline constexpr std::array<KeyName, 12> kKeyNames = {{
    {"space", " "},
    {"enter", "\r"},
    {"backspace", "\b"},
    {"left", std::string_view("\0K", 2)},
    {"right", std::string_view("\0M", 2)},
    {"up", std::string_view("\0H", 2)},
    {"down", std::string_view("\0P", 2)},
    {"home", std::string_view("\0G", 2)},
    {"end", std::string_view("\0O", 2)},
    {"pageup", std::string_view("\0I", 2)},
    {"pagedown", std::string_view("\0Q", 2)},
    {"delete", std::string_view("\0S", 2)},
}};

// The letters the menus answer to: never a battle key.
inline constexpr std::string_view kMenuLetters = "PIQCYN";

// The actions in the order the text and the page's settings list them.
inline constexpr std::array<contract::TankAction, 3> kActions = {
    contract::TankAction::Left, contract::TankAction::Right, contract::TankAction::Fire};
std::string_view action_name(contract::TankAction action);

// The key string a name of the settings text stands for ("a", "space",
// "left"...), or none. Letters are given in lower case.
std::optional<contract::KeyString> key_of_name(std::string_view name);
// The name of a key string as the text writes it, or "" for a key that
// cannot be bound.
std::string name_of_key(const contract::KeyString& key);
// Why `key` cannot be bound, or "" when it can.
std::string_view refusal(const contract::KeyString& key);

class KeyBindings {
 public:
  // The game's own keys.
  KeyBindings() : KeyBindings(KeySet::Keypad) {}
  // `set` as it stands.
  explicit KeyBindings(KeySet set);

  // Reads the settings text; throws BindingsError at the first bad line.
  static KeyBindings parse(std::string_view text);
  // The text that parse() reads back as these bindings.
  std::string text() const;

  const contract::KeyString& key(contract::Player player, contract::TankAction action) const;
  // The action bound to `key` (letters either case), if any.
  std::optional<contract::BattleKey> action_of(const contract::KeyString& key) const;
  // Binds `key` to `player`'s `action`; says why not (and changes nothing)
  // when the key cannot be bound or drives another action.
  std::string bind(contract::Player player, contract::TankAction action,
                   const contract::KeyString& key);

  // The keystroke as the game takes it: a bound key becomes the game's key
  // for its action; every other event passes as it is.
  contract::KeyEvent translate(const contract::KeyEvent& event) const;

  bool operator==(const KeyBindings&) const = default;

 private:
  KeySet set_;
  std::array<contract::KeyString, 6> keys_;  // player 1's left, right, fire, then player 2's
};

}  // namespace input

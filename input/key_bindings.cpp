#include "input/key_bindings.h"

#include <cstddef>

#include "contract/shown_text.h"

namespace input {

namespace {

using contract::KeyString;
using contract::Player;
using contract::TankAction;

// The largest settings text read: far more than any real one.
constexpr std::size_t kMostText = 64 * 1024;

constexpr std::size_t slot(Player player, TankAction action) {
  return contract::index_of(player) * kActions.size() + static_cast<std::size_t>(action);
}
static_assert(static_cast<std::size_t>(TankAction::Left) == 0 &&
              static_cast<std::size_t>(TankAction::Right) == 1 &&
              static_cast<std::size_t>(TankAction::Fire) == 2);

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A key as bindings compare it: letters in lower case.
KeyString folded(const KeyString& key) {
  if (key.size() == 1 && is_letter(key[0])) return KeyString(1, lower(key[0]));
  return key;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string player_action(std::size_t at) {
  return "player " + std::to_string(at / kActions.size() + 1) + "'s " +
         std::string(action_name(kActions[at % kActions.size()]));
}

// What a line names: the set, or one player's action.
struct Setting {
  bool set = false;
  std::size_t at = 0;  // slot() of the action
};

std::optional<Setting> setting_of(std::string_view name) {
  if (name == "set") return Setting{true, 0};
  for (Player player : contract::kPlayers) {
    for (TankAction action : kActions) {
      const std::string full = "player" + std::to_string(contract::index_of(player) + 1) + "." +
                               std::string(action_name(action));
      if (name == full) return Setting{false, slot(player, action)};
    }
  }
  return std::nullopt;
}

// What the text says, in a message.
std::string shown(std::string_view s) {
  return contract::quoted(s, 24);
}

}  // namespace

std::string_view action_name(TankAction action) {
  switch (action) {
    case TankAction::Left: return "left";
    case TankAction::Right: return "right";
    case TankAction::Fire: return "fire";
  }
  return "";
}

std::optional<KeyString> key_of_name(std::string_view name) {
  for (const KeyName& k : kKeyNames) {
    if (k.name == name) return KeyString(k.key);
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return folded(KeyString(name));
  return std::nullopt;
}

std::string name_of_key(const KeyString& key) {
  for (const KeyName& k : kKeyNames) {
    if (k.key == key) return std::string(k.name);
  }
  if (key.size() == 1 && key[0] > ' ' && key[0] < 127) return folded(key);
  return "";
}

std::string_view refusal(const KeyString& key) {
  if (name_of_key(key).empty()) return "is not a key that can be bound";
  if (key.size() == 1 && is_letter(key[0]) &&
      kMenuLetters.find(static_cast<char>(key[0] & ~0x20)) != std::string_view::npos)
    return "is a menu key";
  return "";
}

KeyBindings::KeyBindings(KeySet set) : set_(set) {
  for (Player player : contract::kPlayers) {
    for (TankAction action : kActions)
      keys_[slot(player, action)] = KeyString(contract::player_key(player, action));
  }
  if (set == KeySet::Letters) {
    keys_[slot(Player::Two, TankAction::Left)] = "a";
    keys_[slot(Player::Two, TankAction::Right)] = "d";
    keys_[slot(Player::Two, TankAction::Fire)] = "s";
  }
}

const KeyString& KeyBindings::key(Player player, TankAction action) const {
  return keys_[slot(player, action)];
}

std::optional<contract::BattleKey> KeyBindings::action_of(const KeyString& key) const {
  const KeyString k = folded(key);
  for (std::size_t at = 0; at < keys_.size(); ++at) {
    if (keys_[at] != k) continue;
    const Player player = contract::kPlayers[at / kActions.size()];
    const TankAction action = kActions[at % kActions.size()];
    return contract::BattleKey{contract::player_key(player, action), player, action};
  }
  return std::nullopt;
}

std::string KeyBindings::bind(Player player, TankAction action, const KeyString& key) {
  const KeyString k = folded(key);
  if (std::string_view why = refusal(k); !why.empty()) return "that key " + std::string(why);
  for (std::size_t at = 0; at < keys_.size(); ++at) {
    if (keys_[at] == k && at != slot(player, action))
      return name_of_key(k) + " drives " + player_action(at) + " already";
  }
  keys_[slot(player, action)] = k;
  return "";
}

contract::KeyEvent KeyBindings::translate(const contract::KeyEvent& event) const {
  if (event.kind != contract::KeyEvent::Kind::Key) return event;
  if (std::optional<contract::BattleKey> bound = action_of(event.key))
    return contract::KeyEvent::keystroke(KeyString(bound->key));
  return event;
}

KeyBindings KeyBindings::parse(std::string_view text) {
  if (text.size() > kMostText) throw BindingsError("line 1: longer than 64 KiB");
  KeyBindings result;
  // The line each action was set on (0: from the set).
  std::array<int, 6> lines{};
  bool set_seen = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      throw BindingsError(where + shown(line) + " is not NAME = KEY");
    const std::string_view name = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    const std::optional<Setting> setting = setting_of(name);
    if (!setting) {
      throw BindingsError(where + "unknown setting " + shown(name) +
                          " (set, player1.left, ... player2.fire)");
    }
    if (setting->set) {
      if (set_seen) throw BindingsError(where + "a second set line");
      if (lines != std::array<int, 6>{})
        throw BindingsError(where + "the set comes before the keys");
      std::optional<KeySet> chosen;
      for (const KeySetName& s : kKeySets) {
        if (s.name == value) chosen = s.set;
      }
      if (!chosen)
        throw BindingsError(where + "unknown set " + shown(value) + " (keypad or letters)");
      set_seen = true;
      result = KeyBindings(*chosen);
      continue;
    }
    const std::optional<KeyString> key = key_of_name(value);
    if (!key) throw BindingsError(where + shown(value) + " is not a key");
    if (std::string_view why = refusal(*key); !why.empty())
      throw BindingsError(where + std::string(value) + " " + std::string(why));
    if (lines[setting->at] != 0)
      throw BindingsError(where + "a second line for " + std::string(name));
    result.keys_[setting->at] = *key;
    lines[setting->at] = number;
  }
  // One key for two actions: named at the later line that made it so.
  for (std::size_t a = 0; a < result.keys_.size(); ++a) {
    for (std::size_t b = a + 1; b < result.keys_.size(); ++b) {
      if (result.keys_[a] != result.keys_[b]) continue;
      const bool a_later = lines[a] > lines[b];
      const std::size_t later = a_later ? a : b;
      const std::size_t earlier = a_later ? b : a;
      throw BindingsError("line " + std::to_string(lines[later]) + ": " +
                          name_of_key(result.keys_[later]) + " drives " + player_action(earlier) +
                          " already");
    }
  }
  return result;
}

std::string KeyBindings::text() const {
  std::string out;
  for (const KeySetName& s : kKeySets) {
    if (s.set == set_) out += "set = " + std::string(s.name) + "\n";
  }
  for (Player player : contract::kPlayers) {
    for (TankAction action : kActions) {
      out += "player" + std::to_string(contract::index_of(player) + 1) + "." +
             std::string(action_name(action)) + " = " + name_of_key(key(player, action)) + "\n";
    }
  }
  return out;
}

}  // namespace input

#include "app/web/controls_table.h"

#include <cstdio>
#include <string_view>

#include "backends/web/web_keymap.h"
#include "contract/controls.h"
#include "input/key_bindings.h"

namespace app {

namespace {

// A JSON string: quotes, backslashes and control characters escaped.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string setting_name(contract::Player player, contract::TankAction action) {
  return "player" + std::to_string(contract::index_of(player) + 1) + "." +
         std::string(input::action_name(action));
}

// The page's names of the keys without a printable character: the
// KeyboardEvent.key values they come with.
constexpr std::string_view kDomKeys[] = {" ",          "Enter",   "Backspace", "ArrowLeft",
                                         "ArrowRight", "ArrowUp", "ArrowDown", "Home",
                                         "End",        "PageUp",  "PageDown",  "Delete"};

}  // namespace

std::string controls_table_js() {
  std::string out =
      "// Made at build time from the game's controls table by murgolax-controls-table:\n"
      "// do not edit.\n'use strict';\nvar MurgolaxControlsTable = {\n  \"players\": [";
  for (contract::Player player : contract::kPlayers) {
    out += player == contract::Player::One ? "\n    {" : ",\n    {";
    for (contract::TankAction action : input::kActions) {
      out += (action == input::kActions.front() ? "" : ", ") + quoted(input::action_name(action)) +
             ": " + quoted(contract::player_key(player, action));
    }
    out += "}";
  }
  out += "\n  ],\n  \"menuLetters\": " + quoted(input::kMenuLetters) + ",\n  \"actions\": [";
  for (contract::TankAction action : input::kActions)
    out += (action == input::kActions.front() ? "" : ", ") + quoted(input::action_name(action));
  out += "],\n  \"sets\": {";
  for (const input::KeySetName& set : input::kKeySets) {
    const input::KeyBindings keys(set.set);
    out +=
        (set.set == input::kKeySets.front().set ? "\n    " : ",\n    ") + quoted(set.name) + ": {";
    bool first = true;
    for (contract::Player player : contract::kPlayers) {
      for (contract::TankAction action : input::kActions) {
        out += (first ? "" : ", ") + quoted(setting_name(player, action)) + ": " +
               quoted(input::name_of_key(keys.key(player, action)));
        first = false;
      }
    }
    out += "}";
  }
  out += "\n  },\n  \"keyNames\": {";
  bool first = true;
  for (std::string_view dom : kDomKeys) {
    const std::string code = dom == " " ? "Space" : std::string(dom);
    const contract::KeyEvent event = backends::web::map_dom_key({dom, code, 0, 0});
    const std::string name = input::name_of_key(event.key);
    if (name.empty()) continue;
    out += (first ? "" : ", ") + quoted(dom) + ": " + quoted(name);
    first = false;
  }
  out += "}\n};\n";
  return out;
}

}  // namespace app

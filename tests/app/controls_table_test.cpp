// The page's controls table (controls_table.js, written at build time)
// against the tables it is made from: read back as the page's scripts read
// it, every player's keys, the menu letters, the sets of keys and the
// page's key names are the game's.
#include "app/web/controls_table.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "backends/web/web_keymap.h"
#include "contract/controls.h"
#include "input/key_bindings.h"

namespace {

using contract::Player;

nlohmann::ordered_json page_table() {
  const std::string js = app::controls_table_js();
  const std::string opening = "var MurgolaxControlsTable = ";
  const std::size_t at = js.find(opening);
  const std::size_t end = js.rfind("};");
  if (at == std::string::npos || end == std::string::npos) return nullptr;
  return nlohmann::ordered_json::parse(
      js.substr(at + opening.size(), end + 1 - at - opening.size()));
}

TEST(ControlsTable, ThePagesTableIsTheGames) {
  const nlohmann::ordered_json table = page_table();
  ASSERT_TRUE(table.is_object());

  ASSERT_EQ(table["players"].size(), contract::kPlayers.size());
  for (Player player : contract::kPlayers) {
    const nlohmann::ordered_json& keys = table["players"][contract::index_of(player)];
    EXPECT_EQ(keys.size(), input::kActions.size());
    for (contract::TankAction action : input::kActions) {
      EXPECT_EQ(keys[std::string(input::action_name(action))],
                std::string(contract::player_key(player, action)));
    }
  }
  EXPECT_EQ(table["menuLetters"], std::string(input::kMenuLetters));

  ASSERT_EQ(table["actions"].size(), input::kActions.size());
  for (std::size_t i = 0; i < input::kActions.size(); ++i)
    EXPECT_EQ(table["actions"][i], std::string(input::action_name(input::kActions[i])));

  // Each set, as the settings text of its keys: the bindings it stands for.
  ASSERT_EQ(table["sets"].size(), input::kKeySets.size());
  EXPECT_EQ(table["sets"].begin().key(), input::kKeySets.front().name);
  for (const input::KeySetName& set : input::kKeySets) {
    SCOPED_TRACE(set.name);
    const nlohmann::ordered_json& keys = table["sets"][std::string(set.name)];
    std::string text = "set = " + std::string(set.name) + "\n";
    for (const auto& [setting, name] : keys.items())
      text += setting + " = " + name.get<std::string>() + "\n";
    EXPECT_EQ(keys.size(), 6u);
    EXPECT_EQ(input::KeyBindings::parse(text), input::KeyBindings(set.set));
  }

  // The page's names of keys: the key each event gives has that name, and
  // every named key is among them.
  std::set<std::string> named;
  for (const auto& [dom, name] : table["keyNames"].items()) {
    const std::string code = dom == " " ? "Space" : dom;
    const contract::KeyEvent key = backends::web::map_dom_key({dom, code, 0, 0});
    EXPECT_EQ(input::name_of_key(key.key), name.get<std::string>()) << dom;
    named.insert(name.get<std::string>());
  }
  for (const input::KeyName& k : input::kKeyNames)
    EXPECT_EQ(named.count(std::string(k.name)), 1u) << k.name;
}

}  // namespace

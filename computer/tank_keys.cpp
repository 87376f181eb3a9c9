#include "computer/tank_keys.h"

namespace computer {

platform::KeyString key_for(Side side, Action action) {
  switch (action) {
    case Action::None: return "";
    case Action::Left: return side == Side::Top ? "," : "4";
    case Action::Right: return side == Side::Top ? "." : "6";
    case Action::Fire: return side == Side::Top ? " " : "0";
  }
  return "";
}

platform::KeyString as_side_key(Side side, const platform::KeyString& key) {
  if (key.size() != 1) return key;
  const char c = key[0];
  if (side == Side::Top) {
    if (c == '4') return ",";
    if (c == '6') return ".";
    if (c == '0') return " ";
  } else {
    if (c == ',' || c == '<') return "4";
    if (c == '.' || c == '>') return "6";
    if (c == ' ') return "0";
  }
  return key;
}

}  // namespace computer

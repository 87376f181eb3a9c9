#pragma once
// Turns the browser's keyboard events into the keystrokes of a PC keyboard,
// the same key strings as the window's keyboard gives.
//
// A key that produces a character gives that character, taken from
// KeyboardEvent.key so that keyboard layouts work; keys without one are
// told apart by KeyboardEvent.code (the key's place on the keyboard) and
// give the scan-code strings of the extended-key table. Keypad keys
// (location 3) give their digit with Num Lock on, their cursor key with it
// off or with Shift held. Ctrl+Pause is the Break key.
//
// The mapper is pure: it is fed the fields of a keydown event as plain
// values, so it runs and is tested outside the browser too.

#include <cstdint>
#include <string>
#include <string_view>

#include "contract/key_event.h"

namespace backends::web {

// The modifier state of a keyboard event (KeyboardEvent.getModifierState).
enum DomModifier : unsigned {
  kDomShift = 1U << 0,
  kDomCtrl = 1U << 1,
  kDomAlt = 1U << 2,
  kDomMeta = 1U << 3,
  kDomAltGraph = 1U << 4,
  kDomNumLock = 1U << 5,
  kDomCapsLock = 1U << 6,
};

// KeyboardEvent.location of the numeric keypad.
inline constexpr int kDomKeypad = 3;

struct DomKey {
  std::string_view key;   // KeyboardEvent.key: "a", "A", " ", "ArrowLeft", "Unidentified" ...
  std::string_view code;  // KeyboardEvent.code: "KeyA", "Numpad4", "F11" ...
  int location = 0;
  unsigned modifiers = 0;  // DomModifier bits
};

// The keystroke a keydown event gives. Alt+Enter is the page's own key (full
// screen) and never reaches this mapper.
contract::KeyEvent map_dom_key(const DomKey& key);

}  // namespace backends::web

// The browser's key events as the program's keystrokes: the same key strings
// as the window's keyboard, from KeyboardEvent.key, .code, .location and the
// modifier state.
#include "backends/web/web_keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace backends::web {
namespace {

using Kind = contract::KeyEvent::Kind;

// Runs tables of browser key events through map_dom_key and compares both the kind of the
// resulting event and its key string. Each test fills an array of Case rows for one group of keys
// and hands it to check_all. Keys that give no character are mostly expected as a NUL followed by
// a scan code, which ext builds; an empty expected string means the event has no key string.
std::string ext(int scan) {
  // The list form fixes the length at two; a string built from a plain char pointer would end at
  // the leading NUL.
  return std::string{'\0', static_cast<char>(scan)};
}

struct Case {
  const char* key;
  const char* code;
  int location;
  unsigned modifiers;
  Kind kind;
  // A std::string, since a plain char pointer could not carry the NUL that starts an extended key.
  std::string expected;
};

constexpr unsigned S = kDomShift, C = kDomCtrl, A = kDomAlt, N = kDomNumLock;

template <std::size_t Count>
void check_all(const Case (&cases)[Count]) {
  for (const Case& c : cases) {
    const contract::KeyEvent event = map_dom_key({c.key, c.code, c.location, c.modifiers});
    EXPECT_EQ(event.kind, c.kind) << c.key << " " << c.code << " modifiers " << c.modifiers;
    EXPECT_EQ(event.key, c.expected) << c.key << " " << c.code << " modifiers " << c.modifiers;
  }
}

TEST(WebKeymap, CharactersComeFromTheLayout) {
  // The character in key decides, not the place in code. With AltGraph set, the Ctrl and Alt bits
  // beside it must not turn the @ into an Alt or Ctrl combination.
  const Case cases[] = {
      {"p", "KeyP", 0, 0, Kind::Key, "p"},
      {"P", "KeyP", 0, S, Kind::Key, "P"},
      {",", "Comma", 0, 0, Kind::Key, ","},
      {"<", "Comma", 0, S, Kind::Key, "<"},
      {" ", "Space", 0, 0, Kind::Key, " "},
      {"a", "KeyQ", 0, 0, Kind::Key, "a"},  // a French layout's A sits where Q is
      {"@", "KeyQ", 0, C | A | kDomAltGraph, Kind::Key, "@"},  // AltGr types
      {"\xC3\xA9", "Digit2", 0, 0, Kind::Key, ""},             // é: a keystroke with no key string
      {"Dead", "BracketLeft", 0, 0, Kind::Key, ""},
      {"Unidentified", "", 0, 0, Kind::Key, ""},
      {"+", "NumpadAdd", kDomKeypad, 0, Kind::Key, "+"},
      {"*", "NumpadMultiply", kDomKeypad, N, Kind::Key, "*"},
  };
  check_all(cases);
}

// Player 2's keys: digits with Num Lock on, cursor keys with it off.
TEST(WebKeymap, KeypadFollowsNumLock) {
  // Location marks an event as keypad, even where code names the ordinary twin key. Numpad4 gives
  // 4 with Num Lock on and scan code 75 with it off, and a digit in key wins over a missing Num
  // Lock bit. Insert keeps its scan code here, yet its kind is Lock.
  const Case cases[] = {
      {"4", "Numpad4", kDomKeypad, N, Kind::Key, "4"},
      {"6", "Numpad6", kDomKeypad, N, Kind::Key, "6"},
      {"0", "Numpad0", kDomKeypad, N, Kind::Key, "0"},
      {"ArrowLeft", "Numpad4", kDomKeypad, 0, Kind::Key, ext(75)},
      {"ArrowRight", "Numpad6", kDomKeypad, 0, Kind::Key, ext(77)},
      {"Insert", "Numpad0", kDomKeypad, 0, Kind::Lock, ext(82)},
      {"ArrowLeft", "Numpad4", kDomKeypad, N | S, Kind::Key, ext(75)},  // Shift reverses
      {"4", "Numpad4", kDomKeypad, 0, Kind::Key,
       "4"},  // a keypad that types digits has Num Lock on
      {"Clear", "Numpad5", kDomKeypad, 0, Kind::Key, ""},
      {"5", "Numpad5", kDomKeypad, N, Kind::Key, "5"},
      {".", "NumpadDecimal", kDomKeypad, N, Kind::Key, "."},
      {"Delete", "NumpadDecimal", kDomKeypad, 0, Kind::Key, ext(83)},
      {"ArrowLeft", "ArrowLeft", kDomKeypad, N, Kind::Key, "4"},  // keypad named by its twin
      {"Enter", "NumpadEnter", kDomKeypad, N, Kind::Key, "\r"},
  };
  check_all(cases);
}

// Caps Lock shifts letters only: the keypad still follows Num Lock and the
// function keys give their own codes, Shift's only with Shift.
TEST(WebKeymap, CapsLockLeavesTheKeypadAndTheFunctionKeysAlone) {
  constexpr unsigned K = kDomCapsLock;
  const Case cases[] = {
      {"4", "Numpad4", kDomKeypad, N | K, Kind::Key, "4"},
      {"0", "Numpad0", kDomKeypad, N | K, Kind::Key, "0"},
      {"ArrowLeft", "Numpad4", kDomKeypad, K, Kind::Key, ext(75)},
      {"ArrowRight", "Numpad6", kDomKeypad, N | K | S, Kind::Key, ext(77)},
      {"F1", "F1", 0, K, Kind::Key, ext(59)},
      {"F10", "F10", 0, K, Kind::Key, ext(68)},
      {"F1", "F1", 0, K | S, Kind::Key, ext(84)},
      {"F12", "F12", 0, K, Kind::Key, ext(134)},
      {"F12", "F12", 0, K | C, Kind::Key, ext(138)},
  };
  check_all(cases);
}

TEST(WebKeymap, KeysWithoutCharacterGiveScanCodes) {
  // Modifiers pick another code for the same key: F1 gives 59 alone, 84 with Shift and 94 with
  // Ctrl. Combinations without a code, such as Alt with the left arrow, are still keystrokes, but
  // with an empty string.
  const Case cases[] = {
      {"ArrowLeft", "ArrowLeft", 0, 0, Kind::Key, ext(75)},
      {"ArrowUp", "ArrowUp", 0, 0, Kind::Key, ext(72)},
      {"ArrowDown", "ArrowDown", 0, 0, Kind::Key, ext(80)},
      {"PageDown", "PageDown", 0, 0, Kind::Key, ext(81)},
      {"PageUp", "PageUp", 0, C, Kind::Key, ext(132)},
      {"Home", "Home", 0, 0, Kind::Key, ext(71)},
      {"End", "End", 0, C, Kind::Key, ext(117)},
      {"ArrowLeft", "ArrowLeft", 0, C, Kind::Key, ext(115)},
      {"ArrowLeft", "ArrowLeft", 0, A, Kind::Key, ""},
      {"ArrowUp", "ArrowUp", 0, C, Kind::Key, ""},
      {"Delete", "Delete", 0, 0, Kind::Key, ext(83)},
      {"Insert", "Insert", 0, 0, Kind::Lock, ext(82)},
      {"Insert", "Insert", 0, C, Kind::Lock, ""},
      {"F1", "F1", 0, 0, Kind::Key, ext(59)},
      {"F10", "F10", 0, 0, Kind::Key, ext(68)},
      {"F1", "F1", 0, S, Kind::Key, ext(84)},
      {"F1", "F1", 0, C, Kind::Key, ext(94)},
      {"F1", "F1", 0, A | C, Kind::Key, ext(104)},  // Alt before Ctrl
      {"F11", "F11", 0, 0, Kind::Key, ext(133)},
      {"F12", "F12", 0, 0, Kind::Key, ext(134)},
      {"F11", "F11", 0, S, Kind::Key, ext(135)},
      {"F12", "F12", 0, A, Kind::Key, ext(140)},
      {"Enter", "Enter", 0, 0, Kind::Key, "\r"},
      {"Enter", "Enter", 0, C, Kind::Key, "\n"},
      {"Backspace", "Backspace", 0, 0, Kind::Key, "\b"},
      {"Backspace", "Backspace", 0, C, Kind::Key, "\x7f"},
      {"Tab", "Tab", 0, 0, Kind::Key, "\t"},
      {"Tab", "Tab", 0, S, Kind::Key, ext(15)},
      {"Escape", "Escape", 0, 0, Kind::Key, "\x1b"},
      {"PrintScreen", "PrintScreen", 0, C, Kind::Key, ext(114)},
      {"PrintScreen", "PrintScreen", 0, 0, Kind::Key, ""},
  };
  check_all(cases);
}

TEST(WebKeymap, AltAndCtrlWithCharacterKeys) {
  // Alt gives the scan code of the letter in key if there is one, else that of the place in code:
  // on KeyQ, a gives 30 and a character outside the plain letters gives 16. Ctrl turns a letter
  // into its control character, so c, the third letter, gives 3.
  const Case cases[] = {
      {"q", "KeyQ", 0, A, Kind::Key, ext(16)},
      {"m", "KeyM", 0, A, Kind::Key, ext(50)},
      {"\xC5\x93", "KeyQ", 0, A, Kind::Key, ext(16)},  // Option+Q types œ: the place counts
      {"a", "KeyQ", 0, A, Kind::Key, ext(30)},         // the layout's letter first
      {"1", "Digit1", 0, A, Kind::Key, ext(120)},
      {"0", "Digit0", 0, A, Kind::Key, ext(129)},
      {"-", "Minus", 0, A, Kind::Key, ext(130)},
      {"=", "Equal", 0, A, Kind::Key, ext(131)},
      {" ", "Space", 0, A, Kind::Key, ""},
      {"c", "KeyC", 0, C, Kind::Key, "\x03"},  // Ctrl+C is a character, not a break
      {"2", "Digit2", 0, C, Kind::Key, ext(3)},
      {"6", "Digit6", 0, C, Kind::Key, "\x1e"},
      {"[", "BracketLeft", 0, C, Kind::Key, "\x1b"},
      {" ", "Space", 0, C, Kind::Key, " "},
      {"1", "Digit1", 0, C, Kind::Key, ""},
  };
  check_all(cases);
}

TEST(WebKeymap, ShiftLocksPauseAndBreak) {
  // The kind tells these rows apart, as their key strings are all empty. Ctrl changes what a key
  // means: NumLock goes from Lock to Pause, ScrollLock from Lock to Break, and Pause becomes Break
  // whether key says Pause or Cancel.
  const Case cases[] = {
      {"Shift", "ShiftLeft", 1, S, Kind::Shift, ""},
      {"Control", "ControlRight", 2, C, Kind::Shift, ""},
      {"Meta", "MetaLeft", 1, kDomMeta, Kind::Shift, ""},
      {"Alt", "AltLeft", 1, A, Kind::Lock, ""},
      {"AltGraph", "AltRight", 2, kDomAltGraph, Kind::Lock, ""},
      {"CapsLock", "CapsLock", 0, 0, Kind::Lock, ""},
      {"NumLock", "NumLock", 0, N, Kind::Lock, ""},
      {"NumLock", "NumLock", 0, C, Kind::Pause, ""},
      {"Pause", "Pause", 0, 0, Kind::Pause, ""},
      {"Pause", "Pause", 0, C, Kind::Break, ""},
      {"Cancel", "Pause", 0, C, Kind::Break, ""},
      {"ScrollLock", "ScrollLock", 0, 0, Kind::Lock, ""},
      {"ScrollLock", "ScrollLock", 0, C, Kind::Break, ""},
  };
  check_all(cases);
}

}  // namespace
}  // namespace backends::web

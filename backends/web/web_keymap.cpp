#include "backends/web/web_keymap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

namespace {

using Kind = KeyEvent::Kind;

KeyEvent character(char c) {
  return KeyEvent::keystroke(std::string(1, c));
}
KeyEvent extended(int scan) {
  std::string key(2, '\0');
  key[1] = static_cast<char>(static_cast<std::uint8_t>(scan));
  return KeyEvent::keystroke(std::move(key));
}
// A keystroke that gives no key string: read as nothing, but it ends a pause.
KeyEvent nothing() {
  return KeyEvent::keystroke({});
}
KeyEvent of_kind(Kind kind, std::string key = {}) {
  return {kind, std::move(key)};
}

// PC scan codes of the letter keys, 'a' to 'z'.
constexpr std::array<std::uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

struct Modifiers {
  bool shift, ctrl, alt, num_lock, caps_lock;
};

Modifiers modifiers_of(unsigned bits) {
  // AltGr is reported as Ctrl+Alt on some systems; it types characters.
  const bool alt_graph = (bits & kDomAltGraph) != 0;
  return {(bits & kDomShift) != 0, (bits & kDomCtrl) != 0 && !alt_graph,
          (bits & kDomAlt) != 0 && !alt_graph, (bits & kDomNumLock) != 0,
          (bits & kDomCapsLock) != 0};
}

// "KeyQ" -> 'q', the letter printed at that place on a US keyboard; 0 if none.
char code_letter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  return 0;
}

// The letter a key stands for: the layout's letter if it has one, else the
// one at its place on a US keyboard.
char letter_of(const DomKey& k) {
  if (k.key.size() == 1) {
    const char c = k.key[0];
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  }
  return code_letter(k.code);
}

// "Digit1".."Digit9", "Digit0" as 0..9 in keyboard order (1 first), or -1.
int digit_row_index(std::string_view code) {
  if (code.size() != 6 || !code.starts_with("Digit")) return -1;
  const char d = code[5];
  if (d < '0' || d > '9') return -1;
  return d == '0' ? 9 : d - '1';
}

// F1..F12 as 0..11, or -1.
int function_index(std::string_view code) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (code == kNames[i]) return static_cast<int>(i);
  }
  return -1;
}

KeyEvent function_key(const Modifiers& m, int index) {
  // The PC keyboard gives Alt precedence over Ctrl, and Ctrl over Shift.
  const int form = m.alt ? 3 : m.ctrl ? 2 : m.shift ? 1 : 0;
  if (index < 10) return extended((form == 0 ? 59 : 74 + 10 * form) + index);
  return extended(133 + 2 * form + (index - 10));
}

// The cursor block, and the keypad keys as they are with Num Lock off: the
// key's code, its keypad twin, the character the twin gives with Num Lock
// on, and its scan-code strings plain and with Ctrl (0: none).
struct CursorKey {
  std::string_view code;
  std::string_view keypad_code;
  char keypad_char;
  int plain;
  int with_ctrl;
};
constexpr std::array<CursorKey, 12> kCursorKeys = {{
    {"Home", "Numpad7", '7', 71, 119},
    {"ArrowUp", "Numpad8", '8', 72, 0},
    {"PageUp", "Numpad9", '9', 73, 132},
    {"ArrowLeft", "Numpad4", '4', 75, 115},
    {"", "Numpad5", '5', 0, 0},  // the keypad's centre key: nothing without Num Lock
    {"ArrowRight", "Numpad6", '6', 77, 116},
    {"End", "Numpad1", '1', 79, 117},
    {"ArrowDown", "Numpad2", '2', 80, 0},
    {"PageDown", "Numpad3", '3', 81, 118},
    {"Insert", "Numpad0", '0', 82, 0},
    {"Delete", "NumpadDecimal", '.', 83, 0},
    {"Clear", "", 0, 0, 0},  // the centre key as some systems name it
}};

const CursorKey* cursor_key_of(const DomKey& k, bool& on_keypad) {
  for (const CursorKey& c : kCursorKeys) {
    if (!c.keypad_code.empty() && k.code == c.keypad_code) {
      on_keypad = true;
      return &c;
    }
    if (!c.code.empty() && k.code == c.code) {
      // Some systems report keypad keys by the code of their cursor twin.
      on_keypad = k.location == kDomKeypad;
      return &c;
    }
  }
  return nullptr;
}

KeyEvent cursor_key(const Modifiers& m, const CursorKey& c) {
  if (c.plain == 82) {
    // Insert toggles the keyboard's insert state; only its plain form also
    // gives a key string.
    return of_kind(Kind::Lock, m.alt || m.ctrl ? std::string{} : std::string{'\0', '\x52'});
  }
  if (m.alt || c.plain == 0) return nothing();
  if (m.ctrl) return c.with_ctrl != 0 ? extended(c.with_ctrl) : nothing();
  return extended(c.plain);
}

// The keypad's operator keys, which give their character whatever Num Lock says.
char keypad_operator(std::string_view code) {
  if (code == "NumpadDivide") return '/';
  if (code == "NumpadMultiply") return '*';
  if (code == "NumpadSubtract") return '-';
  if (code == "NumpadAdd") return '+';
  return 0;
}

KeyEvent alt_character_key(const DomKey& k) {
  if (char letter = letter_of(k)) {
    return extended(kLetterScan[static_cast<std::size_t>(letter - 'a')]);
  }
  if (int d = digit_row_index(k.code); d >= 0) return extended(120 + d);
  if (k.code == "Minus") return extended(130);
  if (k.code == "Equal") return extended(131);
  return nothing();
}

KeyEvent ctrl_character_key(const DomKey& k) {
  if (char letter = letter_of(k)) return character(static_cast<char>(letter - 'a' + 1));
  if (k.code == "Digit2") return extended(3);
  if (k.code == "Digit6") return character('\x1e');
  if (k.code == "Minus") return character('\x1f');
  if (k.code == "BracketLeft") return character('\x1b');
  if (k.code == "Backslash") return character('\x1c');
  if (k.code == "BracketRight") return character('\x1d');
  if (k.code == "Space") return character(' ');
  return nothing();
}

// The character a key types: printable ASCII gives itself; any other
// character (codes the game never reads) a keystroke without a key string.
KeyEvent typed_character(std::string_view key) {
  if (key.size() == 1 && key[0] >= 32 && key[0] <= 126) return character(key[0]);
  return nothing();
}

// Whether KeyboardEvent.key names one character (one UTF-8 code point)
// rather than a key ("Enter", "Dead", "Unidentified").
bool is_character(std::string_view key) {
  if (key.empty()) return false;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return key.size() == length;
}

// Keys without a character, by code, into `out`; false for any other key.
bool special_key(const DomKey& k, const Modifiers& m, KeyEvent& out) {
  const std::string_view c = k.code;
  const std::string_view key = k.key;
  if (c == "ShiftLeft" || c == "ShiftRight" || c == "ControlLeft" || c == "ControlRight" ||
      c == "MetaLeft" || c == "MetaRight" || c == "OSLeft" || c == "OSRight") {
    out = of_kind(Kind::Shift);
  } else if (c == "AltLeft" || c == "AltRight" || c == "CapsLock" || key == "AltGraph") {
    out = of_kind(Kind::Lock);
  } else if (c == "NumLock") {
    out = of_kind(m.ctrl ? Kind::Pause : Kind::Lock);
  } else if (c == "ScrollLock") {
    out = of_kind(m.ctrl ? Kind::Break : Kind::Lock);
  } else if (c == "Pause" || key == "Pause" || key == "Cancel") {
    // With Ctrl held the Pause key is the Break key ("Cancel" on some systems).
    out = of_kind(m.ctrl || key == "Cancel" ? Kind::Break : Kind::Pause);
  } else if (c == "Enter" || c == "NumpadEnter" || key == "Enter") {
    out = m.alt ? nothing() : character(m.ctrl ? '\n' : '\r');
  } else if (c == "Backspace" || key == "Backspace") {
    out = m.alt ? nothing() : character(m.ctrl ? '\x7f' : '\b');
  } else if (c == "Tab" || key == "Tab") {
    out = m.alt || m.ctrl ? nothing() : m.shift ? extended(15) : character('\t');
  } else if (c == "Escape" || key == "Escape") {
    out = m.alt ? nothing() : character('\x1b');
  } else if (c == "PrintScreen") {
    out = m.ctrl && !m.alt ? extended(114) : nothing();
  } else if (int f = function_index(c); f >= 0) {
    out = function_key(m, f);
  } else if (char op = keypad_operator(c)) {
    out = m.alt || m.ctrl ? nothing() : character(op);
  } else {
    return false;
  }
  return true;
}

}  // namespace

KeyEvent map_dom_key(const DomKey& k) {
  const Modifiers m = modifiers_of(k.modifiers);
  KeyEvent special;
  if (special_key(k, m, special)) return special;

  bool on_keypad = false;
  if (const CursorKey* c = cursor_key_of(k, on_keypad)) {
    // A keypad key with Num Lock on (and no Shift to reverse it) is a digit.
    // The system's own reading counts too: a keypad that types its digit
    // has Num Lock on, whatever the lock state says.
    const bool digit_typed = k.key.size() == 1 && k.key[0] == c->keypad_char;
    if (on_keypad && c->keypad_char != 0 && !m.shift && !m.alt && !m.ctrl &&
        (m.num_lock || digit_typed)) {
      return character(c->keypad_char);
    }
    return cursor_key(m, *c);
  }

  if (is_character(k.key) || code_letter(k.code) != 0 || digit_row_index(k.code) >= 0) {
    if (m.alt) return alt_character_key(k);
    if (m.ctrl) return ctrl_character_key(k);
    if (is_character(k.key)) return typed_character(k.key);
    // A character key whose character the system did not name: its letter
    // at the US place, or nothing.
    if (char letter = code_letter(k.code)) {
      const bool upper = m.shift != m.caps_lock;
      return character(upper ? static_cast<char>(letter - 'a' + 'A') : letter);
    }
  }
  return nothing();
}

}  // namespace platform

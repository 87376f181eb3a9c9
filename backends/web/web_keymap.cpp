#include "backends/web/web_keymap.h"

#include <cstddef>
#include <string_view>

#include "input/pc_keyboard.h"

namespace backends::web {

namespace {

using Kind = contract::KeyEvent::Kind;

input::KeyState state_of(unsigned bits) {
  // AltGr is reported as Ctrl+Alt on some systems; it types characters.
  const bool alt_graph = (bits & kDomAltGraph) != 0;
  return {(bits & kDomShift) != 0, (bits & kDomCtrl) != 0 && !alt_graph,
          (bits & kDomAlt) != 0 && !alt_graph, (bits & kDomCapsLock) != 0,
          (bits & kDomNumLock) != 0};
}

// What the key with `usage` gives in `state`, from the keyboard table.
contract::KeyEvent table_key(int usage, const input::KeyState& state) {
  const input::KeyRow* row = input::pc_key_row(usage);
  return row != nullptr ? input::event_of(input::entry_of(*row, state), '\0') : input::no_key();
}

// The keys without a character, in the order a keydown is tried against
// them: by its code or, for some, by KeyboardEvent.key, which some systems
// give where the code is missing or another key's. The first that matches
// decides; Shift, Ctrl and the logo keys come before them, the function keys
// and the keypad's operators after them, by code.
struct SpecialKey {
  int usage;
  std::string_view name;
};
constexpr SpecialKey kSpecialKeys[] = {
    {input::hid::kLeftAlt, "AltGraph"}, {input::hid::kRightAlt, {}},
    {input::hid::kCapsLock, {}},        {input::hid::kNumLock, {}},
    {input::hid::kScrollLock, {}},      {input::hid::kPause, "Pause"},
    {input::hid::kPause, "Cancel"},     {input::hid::kReturn, "Enter"},
    {input::hid::kKeypadEnter, {}},     {input::hid::kBackspace, "Backspace"},
    {input::hid::kTab, "Tab"},          {input::hid::kEscape, "Escape"},
    {input::hid::kPrintScreen, {}},
};

// The usage of the key without a character that the event is, or -1.
int special_usage(const DomKey& k, int usage) {
  // Shift, Ctrl and the logo keys come first, by code.
  const bool modifier = usage >= input::hid::kLeftCtrl && usage <= input::hid::kRightGui;
  if (modifier && usage != input::hid::kLeftAlt && usage != input::hid::kRightAlt) return usage;
  for (const SpecialKey& s : kSpecialKeys) {
    if (usage == s.usage || (!s.name.empty() && k.key == s.name)) return s.usage;
  }
  if (usage >= input::hid::kF1 && usage <= input::hid::kF12) return usage;
  if (usage >= input::hid::kKeypadDivide && usage <= input::hid::kKeypadPlus) return usage;
  return -1;
}

// The keypad key, or the cursor key, that the event is: keypad keys by
// their own code, or (on some systems) by their cursor twin's code at the
// keypad's location; -1 for any other key.
int cursor_usage(const DomKey& k, int usage) {
  const input::KeyRow* row = input::pc_key_row(usage);
  if (row != nullptr && (row->flags & input::KeyRow::kKeypad) != 0) return usage;
  if (const int twin = input::keypad_twin(usage); twin >= 0) {
    return k.location == kDomKeypad ? twin : usage;
  }
  return usage == input::hid::kClear ? usage : -1;
}

// "KeyQ" -> 'q', the letter printed at that place on a US keyboard; 0 if none.
char code_letter(int usage) {
  return usage >= input::hid::kA && usage <= input::hid::kZ
             ? static_cast<char>('a' + (usage - input::hid::kA))
             : '\0';
}

// The letter a key stands for: the layout's letter if it has one, else the
// one at its place on a US keyboard.
char letter_of(const DomKey& k, int usage) {
  if (k.key.size() == 1) {
    const char c = k.key[0];
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  }
  return code_letter(usage);
}

// The character a key types: printable ASCII gives itself; any other
// character (codes the game never reads) a keystroke without a key string.
contract::KeyEvent typed_character(std::string_view key) {
  if (key.size() == 1 && key[0] >= 32 && key[0] <= 126) return input::character_key(key[0]);
  return input::no_key();
}

// Whether KeyboardEvent.key names one character (one UTF-8 code point)
// rather than a key ("Enter", "Dead", "Unidentified").
bool is_character(std::string_view key) {
  if (key.empty()) return false;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return key.size() == length;
}

}  // namespace

contract::KeyEvent map_dom_key(const DomKey& k) {
  input::KeyState state = state_of(k.modifiers);
  const int usage = input::usage_of_code(k.code);
  if (const int special = special_usage(k, usage); special >= 0) {
    // With Ctrl held the Pause key is the Break key ("Cancel" on some systems).
    if (special == input::hid::kPause && k.key == "Cancel") return {Kind::Break, {}};
    return table_key(special, state);
  }

  if (const int cursor = cursor_usage(k, usage); cursor >= 0) {
    // A keypad key with Num Lock on (and no Shift to reverse it) is a digit.
    // The system's own reading counts too: a keypad that types its digit
    // has Num Lock on, whatever the lock state says.
    const input::KeyRow* row = input::pc_key_row(cursor);
    if (row->num_lock.what == input::KeyGives::What::Character && k.key.size() == 1 &&
        k.key[0] == static_cast<char>(row->num_lock.code)) {
      state.num_lock = true;
    }
    return table_key(cursor, state);
  }

  // The character keys: letters and the digit row by their place, any other
  // by the character they type.
  const bool character_place = usage >= input::hid::kA && usage <= input::hid::k0;
  if (!is_character(k.key) && !character_place) return input::no_key();
  if (state.alt || state.ctrl) {
    const char letter = letter_of(k, usage);
    return table_key(letter != 0 ? input::letter_usage(letter) : usage, state);
  }
  if (is_character(k.key)) return typed_character(k.key);
  // A character key whose character the system did not name: its letter at
  // the US place, or nothing.
  return table_key(usage, state);
}

}  // namespace backends::web

#pragma once
// The PC keyboard as data: for each key, what it gives alone, with Shift,
// with Ctrl, with Alt and (keypad keys) alone with Num Lock on, when no text
// comes with it. The key strings are those of the PC keyboard's scan-code
// list; pc_keyboard.cpp holds one line per key.
//
// Keys are named by their place on the keyboard as USB HID numbers it (its
// usage on the keyboard page), which is what SDL's scan codes are, and by
// the name the browser gives that place (KeyboardEvent.code), so one table
// serves the window and the browser alike.

#include <cstdint>
#include <span>
#include <string_view>

#include "contract/key_event.h"

namespace input {

// What a key gives in one keyboard state.
struct KeyGives {
  enum class What : std::uint8_t {
    Nothing,    // a keystroke without a key string (it still ends a pause)
    Character,  // the character `code`
    Layout,     // the character the keyboard layout names for the key, if
                // printable ASCII, else nothing
    Scan,       // NUL and the scan code `code`
    Shift,      // Shift, Ctrl or a logo key alone: produces nothing
    Lock,       // Caps/Num/Scroll Lock, Alt, Insert: with the scan-code
                // string `code` (0: none)
    Pause,      // the pause key
    Break,      // the break key
  };
  What what = What::Nothing;
  std::uint8_t code = 0;

  static constexpr KeyGives none() { return {}; }
  static constexpr KeyGives character(int c) { return {What::Character, std::uint8_t(c)}; }
  static constexpr KeyGives layout() { return {What::Layout, 0}; }
  static constexpr KeyGives scan(int code) { return {What::Scan, std::uint8_t(code)}; }
  static constexpr KeyGives shift() { return {What::Shift, 0}; }
  static constexpr KeyGives lock(int code = 0) { return {What::Lock, std::uint8_t(code)}; }
  static constexpr KeyGives pause() { return {What::Pause, 0}; }
  static constexpr KeyGives brk() { return {What::Break, 0}; }
};

struct KeyRow {
  KeyGives plain, shift, ctrl, alt;
  KeyGives num_lock;  // alone with Num Lock on, for keypad keys
  std::uint8_t flags = 0;

  static constexpr std::uint8_t kText = 1;       // may produce text, which then wins
  static constexpr std::uint8_t kCaps = 2;       // Caps Lock reverses Shift
  static constexpr std::uint8_t kKeypad = 4;     // Num Lock chooses num_lock when alone
  static constexpr std::uint8_t kCtrlFirst = 8;  // Ctrl decides before Alt

  // A row that gives nothing in any state, as a key not in the table.
  constexpr bool gives_nothing() const {
    return flags == 0 && plain.what == KeyGives::What::Nothing &&
           shift.what == KeyGives::What::Nothing && ctrl.what == KeyGives::What::Nothing &&
           alt.what == KeyGives::What::Nothing;
  }
};

struct PcKey {
  int usage;              // the key's USB HID usage (SDL's scan code)
  std::string_view code;  // its KeyboardEvent.code, or "" where browsers name none
  KeyRow row;
};

// USB HID usages that the mappers name. The keyboard page numbers the
// letters from A and the digit row from 1 to 0 in order.
namespace hid {
inline constexpr int kA = 0x04;
inline constexpr int kZ = 0x1D;
inline constexpr int k1 = 0x1E;
inline constexpr int k0 = 0x27;
inline constexpr int kReturn = 0x28;
inline constexpr int kEscape = 0x29;
inline constexpr int kBackspace = 0x2A;
inline constexpr int kTab = 0x2B;
inline constexpr int kCapsLock = 0x39;
inline constexpr int kF1 = 0x3A;
inline constexpr int kF12 = 0x45;
inline constexpr int kPrintScreen = 0x46;
inline constexpr int kScrollLock = 0x47;
inline constexpr int kPause = 0x48;
inline constexpr int kNumLock = 0x53;
inline constexpr int kKeypadDivide = 0x54;
inline constexpr int kKeypadPlus = 0x57;
inline constexpr int kKeypadEnter = 0x58;
inline constexpr int kClear = 0x9C;  // the keypad's centre key, as some systems name it
inline constexpr int kLeftCtrl = 0xE0;
inline constexpr int kLeftAlt = 0xE2;
inline constexpr int kRightAlt = 0xE6;
inline constexpr int kRightGui = 0xE7;
}  // namespace hid

// Every key that gives something (and the keypad's Clear, which gives
// nothing); keys not listed give nothing.
std::span<const PcKey> pc_keys();

// The row of the key with `usage`, or null.
const KeyRow* pc_key_row(int usage);
// The usage of the key the browser names `code`, or -1.
int usage_of_code(std::string_view code);
// The usage of the keypad key that shares its keycap with the cursor key
// `usage` (Home is keypad 7 ...), or -1.
int keypad_twin(int usage);
// The usage of the key of the letter `c` ('a' to 'z'), or -1.
constexpr int letter_usage(char c) {
  return c >= 'a' && c <= 'z' ? hid::kA + (c - 'a') : -1;
}

// The keyboard state that chooses among a row's entries.
struct KeyState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

// Which of the row's entries the state chooses. The PC keyboard gives Alt
// precedence over Ctrl and Ctrl over Shift.
const KeyGives& entry_of(const KeyRow& row, const KeyState& state);

// The keystroke `gives` stands for; `layout` is the character the layout
// names for the key (for KeyGives::Layout), 0 for none.
contract::KeyEvent event_of(const KeyGives& gives, char layout);

// Keystrokes as a mapper hands them out.
contract::KeyEvent character_key(char c);
contract::KeyEvent extended_key(std::uint8_t scan);
// A keystroke that gives no key string: read as nothing, but it ends a pause.
contract::KeyEvent no_key();

}  // namespace input

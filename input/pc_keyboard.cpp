#include "input/pc_keyboard.h"

#include <array>
#include <string>

namespace input {

namespace {

// Short names for the table's entries.
constexpr KeyGives N = KeyGives::none();
constexpr KeyGives L = KeyGives::layout();
constexpr KeyGives SH = KeyGives::shift();
constexpr KeyGives P = KeyGives::pause();
constexpr KeyGives B = KeyGives::brk();
constexpr KeyGives C(int c) {
  return KeyGives::character(c);
}
constexpr KeyGives S(int code) {
  return KeyGives::scan(code);
}
constexpr KeyGives LK(int code) {
  return KeyGives::lock(code);
}
constexpr std::uint8_t kText = KeyRow::kText;
constexpr std::uint8_t kCaps = KeyRow::kCaps;
constexpr std::uint8_t kKeypad = KeyRow::kKeypad;
constexpr std::uint8_t kCtrlFirst = KeyRow::kCtrlFirst;

// usage, KeyboardEvent.code: {alone, Shift, Ctrl, Alt, alone with Num Lock on, flags}
constexpr PcKey kKeys[] = {
    // Letters: the letter, the capital, its control character, Alt: its scan code.
    {0x04, "KeyA", {C('a'), C('A'), C(1), S(30), N, kText | kCaps}},
    {0x05, "KeyB", {C('b'), C('B'), C(2), S(48), N, kText | kCaps}},
    {0x06, "KeyC", {C('c'), C('C'), C(3), S(46), N, kText | kCaps}},
    {0x07, "KeyD", {C('d'), C('D'), C(4), S(32), N, kText | kCaps}},
    {0x08, "KeyE", {C('e'), C('E'), C(5), S(18), N, kText | kCaps}},
    {0x09, "KeyF", {C('f'), C('F'), C(6), S(33), N, kText | kCaps}},
    {0x0A, "KeyG", {C('g'), C('G'), C(7), S(34), N, kText | kCaps}},
    {0x0B, "KeyH", {C('h'), C('H'), C(8), S(35), N, kText | kCaps}},
    {0x0C, "KeyI", {C('i'), C('I'), C(9), S(23), N, kText | kCaps}},
    {0x0D, "KeyJ", {C('j'), C('J'), C(10), S(36), N, kText | kCaps}},
    {0x0E, "KeyK", {C('k'), C('K'), C(11), S(37), N, kText | kCaps}},
    {0x0F, "KeyL", {C('l'), C('L'), C(12), S(38), N, kText | kCaps}},
    {0x10, "KeyM", {C('m'), C('M'), C(13), S(50), N, kText | kCaps}},
    {0x11, "KeyN", {C('n'), C('N'), C(14), S(49), N, kText | kCaps}},
    {0x12, "KeyO", {C('o'), C('O'), C(15), S(24), N, kText | kCaps}},
    {0x13, "KeyP", {C('p'), C('P'), C(16), S(25), N, kText | kCaps}},
    {0x14, "KeyQ", {C('q'), C('Q'), C(17), S(16), N, kText | kCaps}},
    {0x15, "KeyR", {C('r'), C('R'), C(18), S(19), N, kText | kCaps}},
    {0x16, "KeyS", {C('s'), C('S'), C(19), S(31), N, kText | kCaps}},
    {0x17, "KeyT", {C('t'), C('T'), C(20), S(20), N, kText | kCaps}},
    {0x18, "KeyU", {C('u'), C('U'), C(21), S(22), N, kText | kCaps}},
    {0x19, "KeyV", {C('v'), C('V'), C(22), S(47), N, kText | kCaps}},
    {0x1A, "KeyW", {C('w'), C('W'), C(23), S(17), N, kText | kCaps}},
    {0x1B, "KeyX", {C('x'), C('X'), C(24), S(45), N, kText | kCaps}},
    {0x1C, "KeyY", {C('y'), C('Y'), C(25), S(21), N, kText | kCaps}},
    {0x1D, "KeyZ", {C('z'), C('Z'), C(26), S(44), N, kText | kCaps}},
    // The digit row: the layout's character; Ctrl+2 is NUL+3, Ctrl+6 is 30; Alt: 120 to 129.
    {0x1E, "Digit1", {L, N, N, S(120), N, kText}},
    {0x1F, "Digit2", {L, N, S(3), S(121), N, kText}},
    {0x20, "Digit3", {L, N, N, S(122), N, kText}},
    {0x21, "Digit4", {L, N, N, S(123), N, kText}},
    {0x22, "Digit5", {L, N, N, S(124), N, kText}},
    {0x23, "Digit6", {L, N, C(30), S(125), N, kText}},
    {0x24, "Digit7", {L, N, N, S(126), N, kText}},
    {0x25, "Digit8", {L, N, N, S(127), N, kText}},
    {0x26, "Digit9", {L, N, N, S(128), N, kText}},
    {0x27, "Digit0", {L, N, N, S(129), N, kText}},
    // The other character keys: the layout's character; a few control characters.
    {0x2C, "Space", {L, N, C(' '), N, N, kText}},
    {0x2D, "Minus", {L, N, C(31), S(130), N, kText}},
    {0x2E, "Equal", {L, N, N, S(131), N, kText}},
    {0x2F, "BracketLeft", {L, N, C(27), N, N, kText}},
    {0x30, "BracketRight", {L, N, C(29), N, N, kText}},
    {0x31, "Backslash", {L, N, C(28), N, N, kText}},
    {0x32, "", {L, N, N, N, N, kText}},
    {0x33, "Semicolon", {L, N, N, N, N, kText}},
    {0x34, "Quote", {L, N, N, N, N, kText}},
    {0x35, "Backquote", {L, N, N, N, N, kText}},
    {0x36, "Comma", {L, N, N, N, N, kText}},
    {0x37, "Period", {L, N, N, N, N, kText}},
    {0x38, "Slash", {L, N, N, N, N, kText}},
    {0x64, "IntlBackslash", {L, N, N, N, N, kText}},
    // Keys with a control character; Shift+Tab is NUL+15.
    {0x28, "Enter", {C(13), C(13), C(10), N, N}},
    {0x58, "NumpadEnter", {C(13), C(13), C(10), N, N}},
    {0x2A, "Backspace", {C(8), C(8), C(127), N, N}},
    {0x2B, "Tab", {C(9), S(15), N, N, N}},
    {0x29, "Escape", {C(27), C(27), C(27), N, N}},
    {0x46, "PrintScreen", {N, N, S(114), N, N}},
    // F1 to F10: 59 to 68; with Shift 84 to 93, Ctrl 94 to 103, Alt 104 to 113.
    {0x3A, "F1", {S(59), S(84), S(94), S(104), N}},
    {0x3B, "F2", {S(60), S(85), S(95), S(105), N}},
    {0x3C, "F3", {S(61), S(86), S(96), S(106), N}},
    {0x3D, "F4", {S(62), S(87), S(97), S(107), N}},
    {0x3E, "F5", {S(63), S(88), S(98), S(108), N}},
    {0x3F, "F6", {S(64), S(89), S(99), S(109), N}},
    {0x40, "F7", {S(65), S(90), S(100), S(110), N}},
    {0x41, "F8", {S(66), S(91), S(101), S(111), N}},
    {0x42, "F9", {S(67), S(92), S(102), S(112), N}},
    {0x43, "F10", {S(68), S(93), S(103), S(113), N}},
    // F11 and F12: 133 and 134; with Shift 135, 136, Ctrl 137, 138, Alt 139, 140.
    {0x44, "F11", {S(133), S(135), S(137), S(139), N}},
    {0x45, "F12", {S(134), S(136), S(138), S(140), N}},
    // The cursor block; Ctrl with Home, Page Up, Left, Right, End, Page Down.
    {0x4A, "Home", {S(71), S(71), S(119), N, N}},
    {0x52, "ArrowUp", {S(72), S(72), N, N, N}},
    {0x4B, "PageUp", {S(73), S(73), S(132), N, N}},
    {0x50, "ArrowLeft", {S(75), S(75), S(115), N, N}},
    {0x4F, "ArrowRight", {S(77), S(77), S(116), N, N}},
    {0x4D, "End", {S(79), S(79), S(117), N, N}},
    {0x51, "ArrowDown", {S(80), S(80), N, N, N}},
    {0x4E, "PageDown", {S(81), S(81), S(118), N, N}},
    {0x4C, "Delete", {S(83), S(83), N, N, N}},
    // Clear, the name some systems give the keypad's centre key: it gives nothing.
    {0x9C, "Clear", {N, N, N, N, N}},
    // Insert toggles the insert state; only alone or with Shift it gives NUL+82.
    {0x49, "Insert", {LK(82), LK(82), LK(0), LK(0), N}},
    // The keypad: the cursor block with Num Lock off (or Shift), its digits with it on.
    {0x5F, "Numpad7", {S(71), S(71), S(119), N, C('7'), kText | kKeypad}},
    {0x60, "Numpad8", {S(72), S(72), N, N, C('8'), kText | kKeypad}},
    {0x61, "Numpad9", {S(73), S(73), S(132), N, C('9'), kText | kKeypad}},
    {0x5C, "Numpad4", {S(75), S(75), S(115), N, C('4'), kText | kKeypad}},
    {0x5D, "Numpad5", {N, N, N, N, C('5'), kText | kKeypad}},
    {0x5E, "Numpad6", {S(77), S(77), S(116), N, C('6'), kText | kKeypad}},
    {0x59, "Numpad1", {S(79), S(79), S(117), N, C('1'), kText | kKeypad}},
    {0x5A, "Numpad2", {S(80), S(80), N, N, C('2'), kText | kKeypad}},
    {0x5B, "Numpad3", {S(81), S(81), S(118), N, C('3'), kText | kKeypad}},
    {0x63, "NumpadDecimal", {S(83), S(83), N, N, C('.'), kText | kKeypad}},
    {0x62, "Numpad0", {LK(82), LK(82), LK(0), LK(0), C('0'), kText | kKeypad}},
    // The keypad's operators give their character with Num Lock on or off.
    {0x54, "NumpadDivide", {C('/'), C('/'), N, N, C('/'), kText | kKeypad}},
    {0x55, "NumpadMultiply", {C('*'), C('*'), N, N, C('*'), kText | kKeypad}},
    {0x56, "NumpadSubtract", {C('-'), C('-'), N, N, C('-'), kText | kKeypad}},
    {0x57, "NumpadAdd", {C('+'), C('+'), N, N, C('+'), kText | kKeypad}},
    // Shift, Ctrl and the logo keys alone; Alt and the locks; pause and break.
    {0xE1, "ShiftLeft", {SH, SH, SH, SH, N}},
    {0xE5, "ShiftRight", {SH, SH, SH, SH, N}},
    {0xE0, "ControlLeft", {SH, SH, SH, SH, N}},
    {0xE4, "ControlRight", {SH, SH, SH, SH, N}},
    {0xE3, "MetaLeft", {SH, SH, SH, SH, N}},
    {0xE7, "MetaRight", {SH, SH, SH, SH, N}},
    {0xE2, "AltLeft", {LK(0), LK(0), LK(0), LK(0), N}},
    {0xE6, "AltRight", {LK(0), LK(0), LK(0), LK(0), N}},
    // SDL's mode switch (AltGr on some systems), which SDL numbers past the HID usages.
    {0x101, "", {LK(0), LK(0), LK(0), LK(0), N}},
    {0x39, "CapsLock", {LK(0), LK(0), LK(0), LK(0), N}},
    {0x53, "NumLock", {LK(0), LK(0), P, LK(0), N, kCtrlFirst}},     // Ctrl+Num Lock: pause
    {0x47, "ScrollLock", {LK(0), LK(0), B, LK(0), N, kCtrlFirst}},  // Ctrl+Scroll Lock: break
    {0x48, "Pause", {P, P, B, P, N, kCtrlFirst}},                   // Ctrl+Pause: break
};

// Older browsers' names for the logo keys.
constexpr std::pair<std::string_view, int> kCodeAliases[] = {{"OSLeft", 0xE3}, {"OSRight", 0xE7}};

// The cursor block's keys and the keypad keys under the same keycaps.
constexpr std::pair<int, int> kKeypadTwins[] = {
    {0x4A, 0x5F}, {0x52, 0x60}, {0x4B, 0x61}, {0x50, 0x5C}, {0x4F, 0x5E},
    {0x4D, 0x59}, {0x51, 0x5A}, {0x4E, 0x5B}, {0x49, 0x62}, {0x4C, 0x63},
};

constexpr int kUsages = 0x102;

}  // namespace

std::span<const PcKey> pc_keys() {
  return kKeys;
}

const KeyRow* pc_key_row(int usage) {
  static const std::array<const KeyRow*, kUsages> rows = [] {
    std::array<const KeyRow*, kUsages> by_usage{};
    for (const PcKey& key : kKeys) by_usage[static_cast<std::size_t>(key.usage)] = &key.row;
    return by_usage;
  }();
  return usage >= 0 && usage < kUsages ? rows[static_cast<std::size_t>(usage)] : nullptr;
}

int usage_of_code(std::string_view code) {
  if (code.empty()) return -1;
  for (const PcKey& key : kKeys) {
    if (key.code == code) return key.usage;
  }
  for (const auto& [alias, usage] : kCodeAliases) {
    if (alias == code) return usage;
  }
  return -1;
}

int keypad_twin(int usage) {
  for (const auto& [cursor, keypad] : kKeypadTwins) {
    if (cursor == usage) return keypad;
  }
  return -1;
}

const KeyGives& entry_of(const KeyRow& row, const KeyState& state) {
  bool shift = state.shift;
  if ((row.flags & KeyRow::kCaps) != 0 && state.caps_lock) shift = !shift;
  if ((row.flags & KeyRow::kCtrlFirst) != 0 && state.ctrl) return row.ctrl;
  if (state.alt) return row.alt;
  if (state.ctrl) return row.ctrl;
  if (shift) return row.shift;
  if ((row.flags & KeyRow::kKeypad) != 0 && state.num_lock) return row.num_lock;
  return row.plain;
}

contract::KeyEvent character_key(char c) {
  return contract::KeyEvent::keystroke(std::string(1, c));
}

contract::KeyEvent extended_key(std::uint8_t scan) {
  std::string key(2, '\0');
  key[1] = static_cast<char>(scan);
  return contract::KeyEvent::keystroke(std::move(key));
}

contract::KeyEvent no_key() {
  return contract::KeyEvent::keystroke({});
}

contract::KeyEvent event_of(const KeyGives& gives, char layout) {
  using Kind = contract::KeyEvent::Kind;
  using What = KeyGives::What;
  switch (gives.what) {
    case What::Nothing: return no_key();
    case What::Character: return character_key(static_cast<char>(gives.code));
    case What::Layout: return layout != 0 ? character_key(layout) : no_key();
    case What::Scan: return extended_key(gives.code);
    case What::Shift: return {Kind::Shift, {}};
    case What::Lock:
      return {Kind::Lock, gives.code == 0 ? contract::KeyString{} : extended_key(gives.code).key};
    case What::Pause: return {Kind::Pause, {}};
    case What::Break: return {Kind::Break, {}};
  }
  return no_key();
}

}  // namespace input

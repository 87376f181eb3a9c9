#include "backends/sdl/sdl_key_table.h"

namespace platform {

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

// scan code: {alone, Shift, Ctrl, Alt, alone with Num Lock on, flags}
constexpr KeyEntry kKeys[] = {
    // Letters: the letter, the capital, its control character, Alt: its scan code.
    {SDL_SCANCODE_A, {C('a'), C('A'), C(1), S(30), N, kText | kCaps}},
    {SDL_SCANCODE_B, {C('b'), C('B'), C(2), S(48), N, kText | kCaps}},
    {SDL_SCANCODE_C, {C('c'), C('C'), C(3), S(46), N, kText | kCaps}},
    {SDL_SCANCODE_D, {C('d'), C('D'), C(4), S(32), N, kText | kCaps}},
    {SDL_SCANCODE_E, {C('e'), C('E'), C(5), S(18), N, kText | kCaps}},
    {SDL_SCANCODE_F, {C('f'), C('F'), C(6), S(33), N, kText | kCaps}},
    {SDL_SCANCODE_G, {C('g'), C('G'), C(7), S(34), N, kText | kCaps}},
    {SDL_SCANCODE_H, {C('h'), C('H'), C(8), S(35), N, kText | kCaps}},
    {SDL_SCANCODE_I, {C('i'), C('I'), C(9), S(23), N, kText | kCaps}},
    {SDL_SCANCODE_J, {C('j'), C('J'), C(10), S(36), N, kText | kCaps}},
    {SDL_SCANCODE_K, {C('k'), C('K'), C(11), S(37), N, kText | kCaps}},
    {SDL_SCANCODE_L, {C('l'), C('L'), C(12), S(38), N, kText | kCaps}},
    {SDL_SCANCODE_M, {C('m'), C('M'), C(13), S(50), N, kText | kCaps}},
    {SDL_SCANCODE_N, {C('n'), C('N'), C(14), S(49), N, kText | kCaps}},
    {SDL_SCANCODE_O, {C('o'), C('O'), C(15), S(24), N, kText | kCaps}},
    {SDL_SCANCODE_P, {C('p'), C('P'), C(16), S(25), N, kText | kCaps}},
    {SDL_SCANCODE_Q, {C('q'), C('Q'), C(17), S(16), N, kText | kCaps}},
    {SDL_SCANCODE_R, {C('r'), C('R'), C(18), S(19), N, kText | kCaps}},
    {SDL_SCANCODE_S, {C('s'), C('S'), C(19), S(31), N, kText | kCaps}},
    {SDL_SCANCODE_T, {C('t'), C('T'), C(20), S(20), N, kText | kCaps}},
    {SDL_SCANCODE_U, {C('u'), C('U'), C(21), S(22), N, kText | kCaps}},
    {SDL_SCANCODE_V, {C('v'), C('V'), C(22), S(47), N, kText | kCaps}},
    {SDL_SCANCODE_W, {C('w'), C('W'), C(23), S(17), N, kText | kCaps}},
    {SDL_SCANCODE_X, {C('x'), C('X'), C(24), S(45), N, kText | kCaps}},
    {SDL_SCANCODE_Y, {C('y'), C('Y'), C(25), S(21), N, kText | kCaps}},
    {SDL_SCANCODE_Z, {C('z'), C('Z'), C(26), S(44), N, kText | kCaps}},
    // The digit row: the layout's character; Ctrl+2 is NUL+3, Ctrl+6 is 30; Alt: 120 to 129.
    {SDL_SCANCODE_1, {L, N, N, S(120), N, kText}},
    {SDL_SCANCODE_2, {L, N, S(3), S(121), N, kText}},
    {SDL_SCANCODE_3, {L, N, N, S(122), N, kText}},
    {SDL_SCANCODE_4, {L, N, N, S(123), N, kText}},
    {SDL_SCANCODE_5, {L, N, N, S(124), N, kText}},
    {SDL_SCANCODE_6, {L, N, C(30), S(125), N, kText}},
    {SDL_SCANCODE_7, {L, N, N, S(126), N, kText}},
    {SDL_SCANCODE_8, {L, N, N, S(127), N, kText}},
    {SDL_SCANCODE_9, {L, N, N, S(128), N, kText}},
    {SDL_SCANCODE_0, {L, N, N, S(129), N, kText}},
    // The other character keys: the layout's character; a few control characters.
    {SDL_SCANCODE_SPACE, {L, N, C(' '), N, N, kText}},
    {SDL_SCANCODE_MINUS, {L, N, C(31), S(130), N, kText}},
    {SDL_SCANCODE_EQUALS, {L, N, N, S(131), N, kText}},
    {SDL_SCANCODE_LEFTBRACKET, {L, N, C(27), N, N, kText}},
    {SDL_SCANCODE_RIGHTBRACKET, {L, N, C(29), N, N, kText}},
    {SDL_SCANCODE_BACKSLASH, {L, N, C(28), N, N, kText}},
    {SDL_SCANCODE_NONUSHASH, {L, N, N, N, N, kText}},
    {SDL_SCANCODE_SEMICOLON, {L, N, N, N, N, kText}},
    {SDL_SCANCODE_APOSTROPHE, {L, N, N, N, N, kText}},
    {SDL_SCANCODE_GRAVE, {L, N, N, N, N, kText}},
    {SDL_SCANCODE_COMMA, {L, N, N, N, N, kText}},
    {SDL_SCANCODE_PERIOD, {L, N, N, N, N, kText}},
    {SDL_SCANCODE_SLASH, {L, N, N, N, N, kText}},
    {SDL_SCANCODE_NONUSBACKSLASH, {L, N, N, N, N, kText}},
    // Keys with a control character; Shift+Tab is NUL+15.
    {SDL_SCANCODE_RETURN, {C(13), C(13), C(10), N, N}},
    {SDL_SCANCODE_KP_ENTER, {C(13), C(13), C(10), N, N}},
    {SDL_SCANCODE_BACKSPACE, {C(8), C(8), C(127), N, N}},
    {SDL_SCANCODE_TAB, {C(9), S(15), N, N, N}},
    {SDL_SCANCODE_ESCAPE, {C(27), C(27), C(27), N, N}},
    {SDL_SCANCODE_PRINTSCREEN, {N, N, S(114), N, N}},
    // F1 to F10: 59 to 68; with Shift 84 to 93, Ctrl 94 to 103, Alt 104 to 113.
    {SDL_SCANCODE_F1, {S(59), S(84), S(94), S(104), N}},
    {SDL_SCANCODE_F2, {S(60), S(85), S(95), S(105), N}},
    {SDL_SCANCODE_F3, {S(61), S(86), S(96), S(106), N}},
    {SDL_SCANCODE_F4, {S(62), S(87), S(97), S(107), N}},
    {SDL_SCANCODE_F5, {S(63), S(88), S(98), S(108), N}},
    {SDL_SCANCODE_F6, {S(64), S(89), S(99), S(109), N}},
    {SDL_SCANCODE_F7, {S(65), S(90), S(100), S(110), N}},
    {SDL_SCANCODE_F8, {S(66), S(91), S(101), S(111), N}},
    {SDL_SCANCODE_F9, {S(67), S(92), S(102), S(112), N}},
    {SDL_SCANCODE_F10, {S(68), S(93), S(103), S(113), N}},
    // F11 and F12: 133 and 134; with Shift 135, 136, Ctrl 137, 138, Alt 139, 140.
    {SDL_SCANCODE_F11, {S(133), S(135), S(137), S(139), N}},
    {SDL_SCANCODE_F12, {S(134), S(136), S(138), S(140), N}},
    // The cursor block; Ctrl with Home, Page Up, Left, Right, End, Page Down.
    {SDL_SCANCODE_HOME, {S(71), S(71), S(119), N, N}},
    {SDL_SCANCODE_UP, {S(72), S(72), N, N, N}},
    {SDL_SCANCODE_PAGEUP, {S(73), S(73), S(132), N, N}},
    {SDL_SCANCODE_LEFT, {S(75), S(75), S(115), N, N}},
    {SDL_SCANCODE_RIGHT, {S(77), S(77), S(116), N, N}},
    {SDL_SCANCODE_END, {S(79), S(79), S(117), N, N}},
    {SDL_SCANCODE_DOWN, {S(80), S(80), N, N, N}},
    {SDL_SCANCODE_PAGEDOWN, {S(81), S(81), S(118), N, N}},
    {SDL_SCANCODE_DELETE, {S(83), S(83), N, N, N}},
    // Insert toggles the insert state; only alone or with Shift it gives NUL+82.
    {SDL_SCANCODE_INSERT, {LK(82), LK(82), LK(0), LK(0), N}},
    // The keypad: the cursor block with Num Lock off (or Shift), its digits with it on.
    {SDL_SCANCODE_KP_7, {S(71), S(71), S(119), N, C('7'), kText | kKeypad}},
    {SDL_SCANCODE_KP_8, {S(72), S(72), N, N, C('8'), kText | kKeypad}},
    {SDL_SCANCODE_KP_9, {S(73), S(73), S(132), N, C('9'), kText | kKeypad}},
    {SDL_SCANCODE_KP_4, {S(75), S(75), S(115), N, C('4'), kText | kKeypad}},
    {SDL_SCANCODE_KP_5, {N, N, N, N, C('5'), kText | kKeypad}},
    {SDL_SCANCODE_KP_6, {S(77), S(77), S(116), N, C('6'), kText | kKeypad}},
    {SDL_SCANCODE_KP_1, {S(79), S(79), S(117), N, C('1'), kText | kKeypad}},
    {SDL_SCANCODE_KP_2, {S(80), S(80), N, N, C('2'), kText | kKeypad}},
    {SDL_SCANCODE_KP_3, {S(81), S(81), S(118), N, C('3'), kText | kKeypad}},
    {SDL_SCANCODE_KP_PERIOD, {S(83), S(83), N, N, C('.'), kText | kKeypad}},
    {SDL_SCANCODE_KP_0, {LK(82), LK(82), LK(0), LK(0), C('0'), kText | kKeypad}},
    // The keypad's operators give their character with Num Lock on or off.
    {SDL_SCANCODE_KP_DIVIDE, {C('/'), C('/'), N, N, C('/'), kText | kKeypad}},
    {SDL_SCANCODE_KP_MULTIPLY, {C('*'), C('*'), N, N, C('*'), kText | kKeypad}},
    {SDL_SCANCODE_KP_MINUS, {C('-'), C('-'), N, N, C('-'), kText | kKeypad}},
    {SDL_SCANCODE_KP_PLUS, {C('+'), C('+'), N, N, C('+'), kText | kKeypad}},
    // Shift, Ctrl and the logo keys alone; Alt and the locks; pause and break.
    {SDL_SCANCODE_LSHIFT, {SH, SH, SH, SH, N}},
    {SDL_SCANCODE_RSHIFT, {SH, SH, SH, SH, N}},
    {SDL_SCANCODE_LCTRL, {SH, SH, SH, SH, N}},
    {SDL_SCANCODE_RCTRL, {SH, SH, SH, SH, N}},
    {SDL_SCANCODE_LGUI, {SH, SH, SH, SH, N}},
    {SDL_SCANCODE_RGUI, {SH, SH, SH, SH, N}},
    {SDL_SCANCODE_LALT, {LK(0), LK(0), LK(0), LK(0), N}},
    {SDL_SCANCODE_RALT, {LK(0), LK(0), LK(0), LK(0), N}},
    {SDL_SCANCODE_MODE, {LK(0), LK(0), LK(0), LK(0), N}},
    {SDL_SCANCODE_CAPSLOCK, {LK(0), LK(0), LK(0), LK(0), N}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {LK(0), LK(0), P, LK(0), N, kCtrlFirst}},  // Ctrl+Num Lock: pause
    {SDL_SCANCODE_SCROLLLOCK, {LK(0), LK(0), B, LK(0), N, kCtrlFirst}},  // Ctrl+Scroll Lock: break
    {SDL_SCANCODE_PAUSE, {P, P, B, P, N, kCtrlFirst}},                   // Ctrl+Pause: break
};

}  // namespace

std::span<const KeyEntry> key_table() {
  return kKeys;
}

}  // namespace platform

#pragma once
// The PC keyboard as data: for each SDL scan code, what the key gives alone,
// with Shift, with Ctrl, with Alt and (keypad keys) alone with Num Lock on,
// when no text comes with it. The key strings are those of the PC keyboard's
// scan-code list; sdl_key_table.cpp holds one line per key.

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <span>

namespace platform {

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
};

struct KeyEntry {
  SDL_Scancode scancode;
  KeyRow row;
};

// Every key that gives something; keys not listed give nothing.
std::span<const KeyEntry> key_table();

}  // namespace platform

#include "platform/sdl_keymap.h"

#include <array>
#include <cstdint>
#include <string>

namespace platform {

namespace {

using Kind = KeyEvent::Kind;

KeyEvent character(char c) {
  return KeyEvent::keystroke(std::string(1, c));
}
KeyEvent extended(std::uint8_t scan) {
  std::string key(2, '\0');
  key[1] = static_cast<char>(scan);
  return KeyEvent::keystroke(std::move(key));
}
// A keystroke that gives no key string: read as nothing, but it ends a pause.
KeyEvent nothing() {
  return KeyEvent::keystroke({});
}
KeyEvent of_kind(Kind kind, std::string key = {}) {
  return {kind, std::move(key)};
}

bool has(const SDL_Keysym& k, int mods) {
  return (k.mod & mods) != 0;
}

// PC scan codes of the letter keys, 'a' to 'z'.
constexpr std::array<std::uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

// The letter a key stands for: the layout's letter if it has one, else the
// letter printed at that place on a US keyboard; 0 for no letter.
char letter_of(const SDL_Keysym& k) {
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return static_cast<char>(k.sym);
  if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (k.scancode - SDL_SCANCODE_A));
  }
  return 0;
}

// 1..9, 0 of the digit row as 0..9 in keyboard order (1 first), or -1.
int digit_row_index(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return s - SDL_SCANCODE_1;
  return -1;
}

// The cursor-block key a key stands for (keypad keys as with Num Lock off).
enum class Cursor {
  None,
  Home,
  Up,
  PageUp,
  Left,
  Centre,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete
};

Cursor cursor_of(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7: return Cursor::Home;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return Cursor::Up;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9: return Cursor::PageUp;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: return Cursor::Left;
    case SDL_SCANCODE_KP_5: return Cursor::Centre;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: return Cursor::Right;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1: return Cursor::End;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return Cursor::Down;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3: return Cursor::PageDown;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0: return Cursor::Insert;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD: return Cursor::Delete;
    default: return Cursor::None;
  }
}

// The character of a keypad key with Num Lock on, or 0.
char keypad_char(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) {
    return static_cast<char>('1' + (s - SDL_SCANCODE_KP_1));
  }
  switch (s) {
    case SDL_SCANCODE_KP_0: return '0';
    case SDL_SCANCODE_KP_PERIOD: return '.';
    default: return 0;
  }
}

// The keypad's operator keys, which give their character whatever Num Lock says.
char keypad_operator(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_KP_DIVIDE: return '/';
    case SDL_SCANCODE_KP_MULTIPLY: return '*';
    case SDL_SCANCODE_KP_MINUS: return '-';
    case SDL_SCANCODE_KP_PLUS: return '+';
    default: return 0;
  }
}

KeyEvent cursor_key(const SDL_Keysym& k, Cursor c) {
  const bool alt = has(k, KMOD_ALT);
  const bool ctrl = has(k, KMOD_CTRL);
  if (c == Cursor::Insert) {
    // Insert toggles the keyboard's insert state; only its plain form also
    // gives a key string.
    return of_kind(Kind::Lock, alt || ctrl ? std::string{} : std::string{'\0', '\x52'});
  }
  if (alt || c == Cursor::Centre) return nothing();
  if (ctrl) {
    switch (c) {
      case Cursor::Left: return extended(115);
      case Cursor::Right: return extended(116);
      case Cursor::End: return extended(117);
      case Cursor::PageDown: return extended(118);
      case Cursor::Home: return extended(119);
      case Cursor::PageUp: return extended(132);
      default: return nothing();
    }
  }
  switch (c) {
    case Cursor::Home: return extended(71);
    case Cursor::Up: return extended(72);
    case Cursor::PageUp: return extended(73);
    case Cursor::Left: return extended(75);
    case Cursor::Right: return extended(77);
    case Cursor::End: return extended(79);
    case Cursor::Down: return extended(80);
    case Cursor::PageDown: return extended(81);
    case Cursor::Delete: return extended(83);
    default: return nothing();
  }
}

// F1..F12 as 0..11, or -1.
int function_index(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return s - SDL_SCANCODE_F1;
  return -1;
}

KeyEvent function_key(const SDL_Keysym& k, int index) {
  // The PC keyboard gives Alt precedence over Ctrl, and Ctrl over Shift.
  int form = has(k, KMOD_ALT) ? 3 : has(k, KMOD_CTRL) ? 2 : has(k, KMOD_SHIFT) ? 1 : 0;
  if (index < 10)
    return extended(static_cast<std::uint8_t>((form == 0 ? 59 : 74 + 10 * form) + index));
  return extended(static_cast<std::uint8_t>(133 + 2 * form + (index - 10)));
}

KeyEvent alt_character_key(const SDL_Keysym& k) {
  if (char letter = letter_of(k))
    return extended(kLetterScan[static_cast<std::size_t>(letter - 'a')]);
  if (int d = digit_row_index(k.scancode); d >= 0)
    return extended(static_cast<std::uint8_t>(120 + d));
  if (k.scancode == SDL_SCANCODE_MINUS) return extended(130);
  if (k.scancode == SDL_SCANCODE_EQUALS) return extended(131);
  return nothing();
}

KeyEvent ctrl_character_key(const SDL_Keysym& k) {
  if (char letter = letter_of(k)) return character(static_cast<char>(letter - 'a' + 1));
  switch (k.scancode) {
    case SDL_SCANCODE_2: return extended(3);
    case SDL_SCANCODE_6: return character('\x1e');
    case SDL_SCANCODE_MINUS: return character('\x1f');
    case SDL_SCANCODE_LEFTBRACKET: return character('\x1b');
    case SDL_SCANCODE_BACKSLASH: return character('\x1c');
    case SDL_SCANCODE_RIGHTBRACKET: return character('\x1d');
    case SDL_SCANCODE_SPACE: return character(' ');
    default: return nothing();
  }
}

// What a character key gives when its text did not come: the letter, digit
// or unshifted character the layout names, or nothing.
KeyEvent plain_character_key(const SDL_Keysym& k) {
  const bool shift = has(k, KMOD_SHIFT);
  if (char letter = letter_of(k)) {
    const bool upper = shift != has(k, KMOD_CAPS);
    return character(upper ? static_cast<char>(letter - 'a' + 'A') : letter);
  }
  if (shift) return nothing();  // the shifted character depends on the layout
  if (k.sym >= 32 && k.sym <= 126) return character(static_cast<char>(k.sym));
  return nothing();
}

bool is_character_key(const SDL_Keysym& k) {
  if (k.sym >= 32 && k.sym <= 126) return true;
  if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_0) return true;
  if (k.scancode >= SDL_SCANCODE_SPACE && k.scancode <= SDL_SCANCODE_SLASH) return true;
  return k.scancode == SDL_SCANCODE_NONUSBACKSLASH;
}

bool is_keypad_text_key(SDL_Scancode s) {
  return keypad_char(s) != 0 || keypad_operator(s) != 0;
}

// Whether a key down may be followed by the text it produces. Ctrl and the
// left Alt make a key give its control character or scan-code string
// instead; the right Alt (AltGr on many layouts) still produces text.
bool may_produce_text(const SDL_Keysym& k) {
  if (has(k, KMOD_CTRL | KMOD_LALT)) return false;
  return is_keypad_text_key(k.scancode) || is_character_key(k);
}

void append_text(const char* utf8, std::vector<KeyAction>& out) {
  // One keystroke per character: printable ASCII gives its character, any
  // other character a keystroke without a key string.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
    if (*p < 0x80) {
      out.push_back(
          KeyAction::deliver(*p >= 32 && *p <= 126 ? character(static_cast<char>(*p)) : nothing()));
      ++p;
      continue;
    }
    out.push_back(KeyAction::deliver(nothing()));
    ++p;
    while ((*p & 0xC0) == 0x80) ++p;  // the continuation bytes of the same character
  }
}

}  // namespace

KeyEvent key_without_text(const SDL_Keysym& k) {
  const bool alt = has(k, KMOD_ALT);
  const bool ctrl = has(k, KMOD_CTRL);
  const bool shift = has(k, KMOD_SHIFT);
  switch (k.scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI: return of_kind(Kind::Shift);
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK: return of_kind(Kind::Lock);
    case SDL_SCANCODE_NUMLOCKCLEAR: return of_kind(ctrl ? Kind::Pause : Kind::Lock);
    case SDL_SCANCODE_SCROLLLOCK: return of_kind(ctrl ? Kind::Break : Kind::Lock);
    case SDL_SCANCODE_PAUSE:
      // With Ctrl held the Pause key is the Break key.
      return of_kind(ctrl ? Kind::Break : Kind::Pause);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return alt ? nothing() : character(ctrl ? '\n' : '\r');
    case SDL_SCANCODE_BACKSPACE: return alt ? nothing() : character(ctrl ? '\x7f' : '\b');
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return nothing();
      return shift ? extended(15) : character('\t');
    case SDL_SCANCODE_ESCAPE: return alt ? nothing() : character('\x1b');
    case SDL_SCANCODE_PRINTSCREEN: return ctrl && !alt ? extended(114) : nothing();
    default: break;
  }
  if (int f = function_index(k.scancode); f >= 0) return function_key(k, f);
  if (char op = keypad_operator(k.scancode)) return alt || ctrl ? nothing() : character(op);
  if (Cursor c = cursor_of(k.scancode); c != Cursor::None) {
    // A keypad key with Num Lock on (and no Shift to reverse it) is a digit.
    const bool keypad = keypad_char(k.scancode) != 0;
    if (keypad && has(k, KMOD_NUM) && !shift && !alt && !ctrl) {
      return character(keypad_char(k.scancode));
    }
    return cursor_key(k, c);
  }
  if (is_character_key(k)) {
    if (alt) return alt_character_key(k);
    if (ctrl) return ctrl_character_key(k);
    return plain_character_key(k);
  }
  return nothing();
}

void KeyMapper::feed(const SDL_Event& event, std::vector<KeyAction>& out) {
  switch (event.type) {
    case SDL_KEYDOWN: key_down(event.key.keysym, event.key.repeat != 0, out); return;
    case SDL_KEYUP:
      flush(out);
      swallow_text_ = false;
      return;
    case SDL_TEXTINPUT: text(event.text.text, out); return;
    default: return;
  }
}

void KeyMapper::end_batch(std::vector<KeyAction>& out) {
  flush(out);
}

void KeyMapper::key_down(const SDL_Keysym& key, bool repeat, std::vector<KeyAction>& out) {
  flush(out);
  swallow_text_ = false;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && has(key, KMOD_ALT)) {
    if (!repeat) out.push_back(KeyAction::toggle_fullscreen());
    swallow_text_ = true;
    return;
  }
  if (may_produce_text(key)) {
    pending_ = key;
    return;
  }
  out.push_back(KeyAction::deliver(key_without_text(key)));
  // Whatever text SDL still sends for this key (Alt+Q, Ctrl+1) is not a
  // keystroke of its own.
  swallow_text_ = true;
}

void KeyMapper::text(const char* utf8, std::vector<KeyAction>& out) {
  if (*utf8 == '\0') return;
  if (pending_) {
    pending_.reset();
    append_text(utf8, out);
    return;
  }
  if (swallow_text_) {
    swallow_text_ = false;
    return;
  }
  // Text with no key down of its own (an input method): its characters.
  append_text(utf8, out);
}

void KeyMapper::flush(std::vector<KeyAction>& out) {
  if (!pending_) return;
  out.push_back(KeyAction::deliver(key_without_text(*pending_)));
  pending_.reset();
}

}  // namespace platform

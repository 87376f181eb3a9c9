#include "backends/sdl/sdl_keymap.h"

#include <string>

#include "input/pc_keyboard.h"

namespace backends::sdl {

namespace {

// SDL's scan codes are the keys' USB HID usages.
static_assert(SDL_SCANCODE_A == input::hid::kA && SDL_SCANCODE_0 == input::hid::k0 &&
              SDL_SCANCODE_RETURN == input::hid::kReturn &&
              SDL_SCANCODE_KP_ENTER == input::hid::kKeypadEnter &&
              SDL_SCANCODE_LCTRL == input::hid::kLeftCtrl &&
              SDL_SCANCODE_RGUI == input::hid::kRightGui);

bool has(const SDL_Keysym& k, int mods) {
  return (k.mod & mods) != 0;
}

// The table's row for a key, by scan code; a key whose layout names a letter
// is that letter's key, as the letter printed there on a US keyboard would
// be.
const input::KeyRow& row_of(const SDL_Keysym& k) {
  // Any other key whose layout names a printable character gives it alone.
  static constexpr input::KeyRow kOtherCharacter{input::KeyGives::layout(), input::KeyGives::none(),
                                                 input::KeyGives::none(),   input::KeyGives::none(),
                                                 input::KeyGives::none(),   input::KeyRow::kText};
  static constexpr input::KeyRow kNone{};
  const input::KeyRow* listed = input::pc_key_row(static_cast<int>(k.scancode));
  const input::KeyRow& row = listed != nullptr ? *listed : kNone;
  const bool character_row =
      (row.flags & input::KeyRow::kText) != 0 && (row.flags & input::KeyRow::kKeypad) == 0;
  const bool unmapped = row.gives_nothing();
  if (character_row || unmapped) {
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) {
      return *input::pc_key_row(input::letter_usage(static_cast<char>(k.sym)));
    }
    if (unmapped && k.sym >= 32 && k.sym <= 126) return kOtherCharacter;
  }
  return row;
}

input::KeyState state_of(const SDL_Keysym& k) {
  return {has(k, KMOD_SHIFT), has(k, KMOD_CTRL), has(k, KMOD_ALT), has(k, KMOD_CAPS),
          has(k, KMOD_NUM)};
}

// Whether a key down may be followed by the text it produces. Ctrl and the
// left Alt make a key give its control character or scan-code string
// instead; the right Alt (AltGr on many layouts) still produces text.
bool may_produce_text(const SDL_Keysym& k) {
  if (has(k, KMOD_CTRL | KMOD_LALT)) return false;
  return (row_of(k).flags & input::KeyRow::kText) != 0 || (k.sym >= 32 && k.sym <= 126);
}

void append_text(const char* utf8, std::vector<KeyAction>& out) {
  // One keystroke per character: printable ASCII gives its character, any
  // other character a keystroke without a key string.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
    if (*p < 0x80) {
      out.push_back(KeyAction::deliver(
          *p >= 32 && *p <= 126 ? input::character_key(static_cast<char>(*p)) : input::no_key()));
      ++p;
      continue;
    }
    out.push_back(KeyAction::deliver(input::no_key()));
    ++p;
    while ((*p & 0xC0) == 0x80) ++p;  // the continuation bytes of the same character
  }
}

}  // namespace

contract::KeyEvent key_without_text(const SDL_Keysym& k) {
  const char layout = k.sym >= 32 && k.sym <= 126 ? static_cast<char>(k.sym) : '\0';
  return input::event_of(input::entry_of(row_of(k), state_of(k)), layout);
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

}  // namespace backends::sdl

#include "backends/sdl/sdl_keymap.h"

#include <array>
#include <cstdint>
#include <string>

#include "backends/sdl/sdl_key_table.h"

namespace platform {

namespace {

using Kind = KeyEvent::Kind;
using G = KeyGives;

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

// The table's row for a key, by scan code; a key whose layout names a letter
// is that letter's key, as the letter printed there on a US keyboard would
// be.
const KeyRow& row_of(const SDL_Keysym& k) {
  static const std::array<KeyRow, SDL_NUM_SCANCODES> rows = [] {
    std::array<KeyRow, SDL_NUM_SCANCODES> by_scancode{};
    for (const KeyEntry& entry : key_table()) {
      by_scancode[static_cast<std::size_t>(entry.scancode)] = entry.row;
    }
    return by_scancode;
  }();
  // Any other key whose layout names a printable character gives it alone.
  static constexpr KeyRow kOtherCharacter{G::layout(), G::none(), G::none(),
                                          G::none(),   G::none(), KeyRow::kText};
  static constexpr KeyRow kNone{};
  const KeyRow* row = k.scancode >= 0 && k.scancode < SDL_NUM_SCANCODES
                          ? &rows[static_cast<std::size_t>(k.scancode)]
                          : &kNone;
  const bool character_row =
      (row->flags & KeyRow::kText) != 0 && (row->flags & KeyRow::kKeypad) == 0;
  const bool unmapped = row->flags == 0 && row->plain.what == G::What::Nothing &&
                        row->shift.what == G::What::Nothing && row->ctrl.what == G::What::Nothing &&
                        row->alt.what == G::What::Nothing;
  if (character_row || unmapped) {
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) {
      return rows[static_cast<std::size_t>(SDL_SCANCODE_A + (k.sym - SDLK_a))];
    }
    if (unmapped && k.sym >= 32 && k.sym <= 126) return kOtherCharacter;
  }
  return *row;
}

// Which of the row's entries the modifiers choose. The PC keyboard gives Alt
// precedence over Ctrl and Ctrl over Shift.
const KeyGives& entry_of(const KeyRow& row, const SDL_Keysym& k) {
  bool shift = has(k, KMOD_SHIFT);
  if ((row.flags & KeyRow::kCaps) != 0 && has(k, KMOD_CAPS)) shift = !shift;
  if ((row.flags & KeyRow::kCtrlFirst) != 0 && has(k, KMOD_CTRL)) return row.ctrl;
  if (has(k, KMOD_ALT)) return row.alt;
  if (has(k, KMOD_CTRL)) return row.ctrl;
  if (shift) return row.shift;
  if ((row.flags & KeyRow::kKeypad) != 0 && has(k, KMOD_NUM)) return row.num_lock;
  return row.plain;
}

KeyEvent event_of(const KeyGives& gives, const SDL_Keysym& k) {
  switch (gives.what) {
    case G::What::Nothing: return nothing();
    case G::What::Character: return character(static_cast<char>(gives.code));
    case G::What::Layout:
      return k.sym >= 32 && k.sym <= 126 ? character(static_cast<char>(k.sym)) : nothing();
    case G::What::Scan: return extended(gives.code);
    case G::What::Shift: return of_kind(Kind::Shift);
    case G::What::Lock:
      return of_kind(Kind::Lock, gives.code == 0 ? std::string{} : extended(gives.code).key);
    case G::What::Pause: return of_kind(Kind::Pause);
    case G::What::Break: return of_kind(Kind::Break);
  }
  return nothing();
}

// Whether a key down may be followed by the text it produces. Ctrl and the
// left Alt make a key give its control character or scan-code string
// instead; the right Alt (AltGr on many layouts) still produces text.
bool may_produce_text(const SDL_Keysym& k) {
  if (has(k, KMOD_CTRL | KMOD_LALT)) return false;
  return (row_of(k).flags & KeyRow::kText) != 0 || (k.sym >= 32 && k.sym <= 126);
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
  return event_of(entry_of(row_of(k), k), k);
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

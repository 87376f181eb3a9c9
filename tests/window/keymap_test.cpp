// The keyboard mapping, fed synthetic SDL events as the X11 driver sends
// them: the key down first, then the text it produced, then the key up.
#include "backends/sdl/sdl_keymap.h"

#include <gtest/gtest.h>

#include "input/pc_keyboard.h"
#include "tests/support/sdl_events.h"

#include <string>
#include <vector>

namespace {

using backends::sdl::KeyAction;
using backends::sdl::KeyMapper;
using contract::KeyEvent;

using namespace test_support::sdl_events;

// A keystroke as the tables write it: "a" for a character, "^3" for a control
// character, "0+75" for NUL and a scan code, "none" for no key string; kinds
// other than Key are named.
std::string describe(const KeyAction& action) {
  // Tested first, so the action's key event is not looked at for a full-screen toggle.
  if (action.type == KeyAction::Type::ToggleFullscreen) return "fullscreen";
  const KeyEvent& e = action.event;
  std::string key;
  if (e.key.empty()) {
    key = "none";
  } else if (e.key.size() == 2 && e.key[0] == '\0') {
    // The cast matters for scan codes above 127: Ctrl+Page Up's 132 would print as -124 where char
    // is signed.
    key = "0+" + std::to_string(static_cast<unsigned char>(e.key[1]));
  } else if (e.key.size() == 1 && static_cast<unsigned char>(e.key[0]) < 32) {
    // One byte below 32 is written as its number, so Enter's "\r" becomes "^13" and cannot be
    // mistaken for printable text.
    key = "^" + std::to_string(static_cast<unsigned char>(e.key[0]));
  } else {
    key = e.key;
  }
  // Key and Lock show their key string; Pause, Break and Shift drop it, so a row that wants
  // "shift" checks the kind but not the string that came with it.
  switch (e.kind) {
    case KeyEvent::Kind::Key: return key;
    case KeyEvent::Kind::Pause: return "pause";
    case KeyEvent::Kind::Break: return "break";
    case KeyEvent::Kind::Shift: return "shift";
    case KeyEvent::Kind::Lock: return "lock(" + key + ")";
  }
  // Reached only by a kind the switch does not list; no row wants "?", so such a kind shows up as
  // a mismatch.
  return "?";
}

// Feeds the events as one batch, then ends the batch.
std::vector<std::string> run(const std::vector<SDL_Event>& events) {
  // A new mapper for each run keeps a key still waiting for its text in one row from leaking into
  // the next.
  KeyMapper mapper;
  std::vector<KeyAction> out;
  for (const SDL_Event& e : events) mapper.feed(e, out);
  // Settles a key down whose text has not come. The keypad row with a lone down and no text event
  // relies on this to get its "4".
  mapper.end_batch(out);
  std::vector<std::string> result;
  result.reserve(out.size());
  for (const KeyAction& a : out) result.push_back(describe(a));
  return result;
}

// One table line: the events go in as a single batch, and the wanted list is the complete output
// in order, so a surplus or missing keystroke fails as surely as a wrong one.
struct Row {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<std::string> want;
};

using S = std::vector<std::string>;

// A key pressed and released with nothing else: no text comes with it.
std::vector<SDL_Event> tap(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  // The modifier is set as state on both events, but its own key down is not sent; that is why a
  // row such as Shift+F1 wants one keystroke and no "shift" before it.
  return {down(sc, sym, mod), up(sc, sym, mod)};
}
// A key that produced text.
std::vector<SDL_Event> typed(SDL_Scancode sc, SDL_Keycode sym, const char* t,
                             Uint16 mod = KMOD_NONE) {
  // The text sits between down and up, the order in which the mapper has to pair them.
  return {down(sc, sym, mod), text(t), up(sc, sym, mod)};
}

void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the name
    // tells which row failed.
    EXPECT_EQ(run(row.events), row.want) << row.name;
  }
}

// Symbol and text differ on purpose in several rows: P with Shift still has the symbol SDLK_p but
// must give "P", so the text decides. The two UTF-8 bytes of a character outside ASCII still count
// as one keystroke, with an empty key string that prints as "none".
TEST(KeyMapper, CharacterKeysGiveTheirText) {
  check({
      {"letter", typed(SDL_SCANCODE_P, SDLK_p, "p"), S{"p"}},
      {"shifted letter", typed(SDL_SCANCODE_P, SDLK_p, "P", KMOD_LSHIFT), S{"P"}},
      {"another layout's letter at the Q place", typed(SDL_SCANCODE_Q, SDLK_a, "a"), S{"a"}},
      {"digit row 4", typed(SDL_SCANCODE_4, SDLK_4, "4"), S{"4"}},
      {"digit row 0 with Num Lock off", typed(SDL_SCANCODE_0, SDLK_0, "0"), S{"0"}},
      {"comma", typed(SDL_SCANCODE_COMMA, SDLK_COMMA, ","), S{","}},
      {"shifted comma is <", typed(SDL_SCANCODE_COMMA, SDLK_COMMA, "<", KMOD_RSHIFT), S{"<"}},
      {"period", typed(SDL_SCANCODE_PERIOD, SDLK_PERIOD, "."), S{"."}},
      {"space bar", typed(SDL_SCANCODE_SPACE, SDLK_SPACE, " "), S{" "}},
      {"right Alt (AltGr) keeps the layout's text", typed(SDL_SCANCODE_Q, SDLK_q, "@", KMOD_RALT),
       S{"@"}},
      {"a character outside ASCII is a keystroke without a key string",
       typed(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, "\xc3\xb6"), S{"none"}},
      {"text without a key down of its own", {text("x")}, S{"x"}},
  });
}

// Ctrl+letter is the letter's place in the alphabet, taken from the symbol and not from the key's
// position: the Q key with symbol "a" gives 1, and Z gives 26. Where text follows a Ctrl
// combination, the wanted list still has one entry, so text that slipped through would show as a
// second keystroke.
TEST(KeyMapper, ControlCharacters) {
  check({
      {"Enter", tap(SDL_SCANCODE_RETURN, SDLK_RETURN), S{"^13"}},
      {"keypad Enter", tap(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), S{"^13"}},
      {"Backspace", tap(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), S{"^8"}},
      {"Tab", tap(SDL_SCANCODE_TAB, SDLK_TAB), S{"^9"}},
      {"Esc", tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), S{"^27"}},
      {"Ctrl+A", tap(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), S{"^1"}},
      {"Ctrl+C is code 3", tap(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), S{"^3"}},
      {"Ctrl+Z", tap(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), S{"^26"}},
      {"Ctrl+letter follows the layout", tap(SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL), S{"^1"}},
      {"text SDL sends after Ctrl+C is no second keystroke",
       typed(SDL_SCANCODE_C, SDLK_c, "c", KMOD_LCTRL), S{"^3"}},
      {"Ctrl+2 gives NUL+3", tap(SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL), S{"0+3"}},
      {"Ctrl+1 gives nothing, its text swallowed", typed(SDL_SCANCODE_1, SDLK_1, "1", KMOD_LCTRL),
       S{"none"}},
  });
}

// Num Lock and Shift cancel each other: with exactly one of them keypad 4 is the digit, with both
// or neither it is Left (75). Ctrl overrides this and gives 115 even with Num Lock on. Insert is
// reported as kind Lock but keeps its scan code, hence "lock(0+82)".
TEST(KeyMapper, KeypadFollowsNumLock) {
  check({
      {"4 with Num Lock on", typed(SDL_SCANCODE_KP_4, SDLK_KP_4, "4", KMOD_NUM), S{"4"}},
      {"6 with Num Lock on", typed(SDL_SCANCODE_KP_6, SDLK_KP_6, "6", KMOD_NUM), S{"6"}},
      {"0 with Num Lock on", typed(SDL_SCANCODE_KP_0, SDLK_KP_0, "0", KMOD_NUM), S{"0"}},
      {"4 with Num Lock off is Left", tap(SDL_SCANCODE_KP_4, SDLK_KP_4), S{"0+75"}},
      {"6 with Num Lock off is Right", tap(SDL_SCANCODE_KP_6, SDLK_KP_6), S{"0+77"}},
      {"0 with Num Lock off is Insert", tap(SDL_SCANCODE_KP_0, SDLK_KP_0), S{"lock(0+82)"}},
      {"7 with Num Lock off is Home", tap(SDL_SCANCODE_KP_7, SDLK_KP_7), S{"0+71"}},
      {"3 with Num Lock off is Page Down", tap(SDL_SCANCODE_KP_3, SDLK_KP_3), S{"0+81"}},
      {"period with Num Lock off is Delete", tap(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD),
       S{"0+83"}},
      {"5 with Num Lock off gives nothing", tap(SDL_SCANCODE_KP_5, SDLK_KP_5), S{"none"}},
      {"Shift reverses Num Lock on", tap(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM | KMOD_LSHIFT),
       S{"0+75"}},
      {"Shift reverses Num Lock off", typed(SDL_SCANCODE_KP_4, SDLK_KP_4, "4", KMOD_LSHIFT),
       S{"4"}},
      {"Num Lock on but the text never came",
       {down(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM)},
       S{"4"}},
      {"Ctrl+keypad 4 is Ctrl+Left", tap(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM | KMOD_LCTRL),
       S{"0+115"}},
      {"keypad minus", typed(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, "-"), S{"-"}},
  });
}

// Shift leaves Left's code unchanged, while Ctrl selects separate codes (75 becomes 115). A
// combination the table lacks, such as Ctrl+Up, still yields one keystroke, with no key string.
// The Alt rows use the left Alt; the right one keeps the layout's text, as the character rows
// check.
TEST(KeyMapper, ExtendedKeys) {
  check({
      {"Home", tap(SDL_SCANCODE_HOME, SDLK_HOME), S{"0+71"}},
      {"Up", tap(SDL_SCANCODE_UP, SDLK_UP), S{"0+72"}},
      {"Page Up", tap(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), S{"0+73"}},
      {"Left", tap(SDL_SCANCODE_LEFT, SDLK_LEFT), S{"0+75"}},
      {"Right", tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT), S{"0+77"}},
      {"End", tap(SDL_SCANCODE_END, SDLK_END), S{"0+79"}},
      {"Down", tap(SDL_SCANCODE_DOWN, SDLK_DOWN), S{"0+80"}},
      {"Page Down", tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), S{"0+81"}},
      {"Insert", tap(SDL_SCANCODE_INSERT, SDLK_INSERT), S{"lock(0+82)"}},
      {"Delete", tap(SDL_SCANCODE_DELETE, SDLK_DELETE), S{"0+83"}},
      {"Shift+Left is Left", tap(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LSHIFT), S{"0+75"}},
      {"Ctrl+Left", tap(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL), S{"0+115"}},
      {"Ctrl+Right", tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL), S{"0+116"}},
      {"Ctrl+End", tap(SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL), S{"0+117"}},
      {"Ctrl+Page Down", tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL), S{"0+118"}},
      {"Ctrl+Home", tap(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL), S{"0+119"}},
      {"Ctrl+Page Up", tap(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL), S{"0+132"}},
      {"Ctrl+Up is not in the table", tap(SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL), S{"none"}},
      {"Ctrl+Print Screen", tap(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LCTRL),
       S{"0+114"}},
      {"Print Screen alone", tap(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN), S{"none"}},
      {"Shift+Tab", tap(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), S{"0+15"}},
      {"Alt+Q", tap(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT), S{"0+16"}},
      {"Alt+A", tap(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), S{"0+30"}},
      {"Alt+M", tap(SDL_SCANCODE_M, SDLK_m, KMOD_LALT), S{"0+50"}},
      {"text SDL sends after Alt+Q is swallowed", typed(SDL_SCANCODE_Q, SDLK_q, "q", KMOD_LALT),
       S{"0+16"}},
      {"Alt+1", tap(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), S{"0+120"}},
      {"Alt+9", tap(SDL_SCANCODE_9, SDLK_9, KMOD_LALT), S{"0+128"}},
      {"Alt+0", tap(SDL_SCANCODE_0, SDLK_0, KMOD_LALT), S{"0+129"}},
      {"Alt+minus", tap(SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT), S{"0+130"}},
      {"Alt+equals", tap(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT), S{"0+131"}},
      {"Alt+comma is not in the table", tap(SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_LALT), S{"none"}},
  });
}

// F1 to F10 are checked at both ends of each run of ten: 59 to 68 plain, 84 to 93 with Shift, 94
// to 103 with Ctrl, 104 to 113 with Alt. F11 and F12 go on in pairs from 133 to 140. In the last
// row F2 would be 85 by Shift or 95 by Ctrl, so 105 proves that Alt is chosen.
TEST(KeyMapper, FunctionKeysWithModifiers) {
  check({
      {"F1", tap(SDL_SCANCODE_F1, SDLK_F1), S{"0+59"}},
      {"F10", tap(SDL_SCANCODE_F10, SDLK_F10), S{"0+68"}},
      {"Shift+F1", tap(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT), S{"0+84"}},
      {"Shift+F10", tap(SDL_SCANCODE_F10, SDLK_F10, KMOD_RSHIFT), S{"0+93"}},
      {"Ctrl+F1", tap(SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL), S{"0+94"}},
      {"Ctrl+F10", tap(SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL), S{"0+103"}},
      {"Alt+F1", tap(SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT), S{"0+104"}},
      {"Alt+F10", tap(SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT), S{"0+113"}},
      {"F11", tap(SDL_SCANCODE_F11, SDLK_F11), S{"0+133"}},
      {"F12", tap(SDL_SCANCODE_F12, SDLK_F12), S{"0+134"}},
      {"Shift+F11", tap(SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT), S{"0+135"}},
      {"Shift+F12", tap(SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT), S{"0+136"}},
      {"Ctrl+F11", tap(SDL_SCANCODE_F11, SDLK_F11, KMOD_LCTRL), S{"0+137"}},
      {"Ctrl+F12", tap(SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL), S{"0+138"}},
      {"Alt+F11", tap(SDL_SCANCODE_F11, SDLK_F11, KMOD_LALT), S{"0+139"}},
      {"Alt+F12", tap(SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT), S{"0+140"}},
      {"Alt wins over Ctrl and Shift",
       tap(SDL_SCANCODE_F2, SDLK_F2, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT), S{"0+105"}},
  });
}

// Caps Lock shifts letters only: the keypad still follows Num Lock and the
// function keys give their own codes, Shift's only with Shift.
TEST(KeyMapper, CapsLockLeavesTheKeypadAndTheFunctionKeysAlone) {
  const Uint16 caps = KMOD_CAPS;
  check({
      {"keypad 4, Num Lock and Caps Lock on",
       typed(SDL_SCANCODE_KP_4, SDLK_KP_4, "4", KMOD_NUM | caps), S{"4"}},
      {"keypad 0, Num Lock and Caps Lock on",
       typed(SDL_SCANCODE_KP_0, SDLK_KP_0, "0", KMOD_NUM | caps), S{"0"}},
      {"keypad 4, Num Lock and Caps Lock on, the text never came",
       {down(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM | caps)},
       S{"4"}},
      {"keypad 4, Caps Lock on", tap(SDL_SCANCODE_KP_4, SDLK_KP_4, caps), S{"0+75"}},
      {"Shift+keypad 6, Num Lock and Caps Lock on",
       tap(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM | caps | KMOD_LSHIFT), S{"0+77"}},
      {"F1, Caps Lock on", tap(SDL_SCANCODE_F1, SDLK_F1, caps), S{"0+59"}},
      {"F10, Caps Lock on", tap(SDL_SCANCODE_F10, SDLK_F10, caps), S{"0+68"}},
      {"Shift+F1, Caps Lock on", tap(SDL_SCANCODE_F1, SDLK_F1, caps | KMOD_LSHIFT), S{"0+84"}},
      {"F12, Caps Lock on", tap(SDL_SCANCODE_F12, SDLK_F12, caps), S{"0+134"}},
      {"Ctrl+F12, Caps Lock on", tap(SDL_SCANCODE_F12, SDLK_F12, caps | KMOD_LCTRL), S{"0+138"}},
  });
}

// Each tap wants a single entry, so the release must add nothing. With Ctrl, Num Lock turns from a
// lock into a pause, and Pause turns into a break.
TEST(KeyMapper, ModifiersLocksPauseAndBreak) {
  check({
      {"Shift alone", tap(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), S{"shift"}},
      {"Ctrl alone", tap(SDL_SCANCODE_RCTRL, SDLK_RCTRL), S{"shift"}},
      {"Alt alone", tap(SDL_SCANCODE_LALT, SDLK_LALT), S{"lock(none)"}},
      {"Caps Lock", tap(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK), S{"lock(none)"}},
      {"Num Lock", tap(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR), S{"lock(none)"}},
      {"Scroll Lock", tap(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK), S{"lock(none)"}},
      {"Pause", tap(SDL_SCANCODE_PAUSE, SDLK_PAUSE), S{"pause"}},
      {"Ctrl+Num Lock", tap(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_LCTRL), S{"pause"}},
      {"Ctrl+Pause is Break", tap(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL), S{"break"}},
      {"Ctrl+Scroll Lock", tap(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_RCTRL), S{"break"}},
  });
}

TEST(KeyMapper, AltEnterTogglesFullScreenOnly) {
  check({
      {"Alt+Enter", tap(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), S{"fullscreen"}},
      {"Alt+Enter held: one toggle",
       {down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
        repeat(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), up(SDL_SCANCODE_RETURN, SDLK_RETURN)},
       S{"fullscreen"}},
  });
}

TEST(KeyMapper, EveryKeystrokeIsOneKeyString) {
  check({
      {"two keys in one batch",
       {down(SDL_SCANCODE_I, SDLK_i), text("i"), down(SDL_SCANCODE_P, SDLK_p), text("p")},
       S{"i", "p"}},
      {"a key without text, then one with it, in one batch",
       {down(SDL_SCANCODE_KP_4, SDLK_KP_4), down(SDL_SCANCODE_Q, SDLK_q), text("q")},
       S{"0+75", "q"}},
      {"both players at once: keys overlap",
       {down(SDL_SCANCODE_PERIOD, SDLK_PERIOD), text("."),
        down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM), text("6"),
        up(SDL_SCANCODE_PERIOD, SDLK_PERIOD), up(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM)},
       S{".", "6"}},
      {"a held key repeats",
       {down(SDL_SCANCODE_COMMA, SDLK_COMMA), text(","), repeat(SDL_SCANCODE_COMMA, SDLK_COMMA, 0),
        text(","), repeat(SDL_SCANCODE_COMMA, SDLK_COMMA, 0), text(",")},
       S{",", ",", ","}},
      {"a dead key gives nothing, the composed character a keystroke",
       {down(SDL_SCANCODE_APOSTROPHE, SDLK_UNKNOWN), up(SDL_SCANCODE_APOSTROPHE, SDLK_UNKNOWN),
        down(SDL_SCANCODE_E, SDLK_e), text("\xc3\xa9")},
       S{"none", "none"}},
  });
}

// Drives the mapper directly, because run() ends the batch and would hide the state between two
// feeds.
TEST(KeyMapper, PendingKeyWaitsForItsTextAcrossFeeds) {
  KeyMapper mapper;
  std::vector<KeyAction> out;
  mapper.feed(down(SDL_SCANCODE_Y, SDLK_y), out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(mapper.waiting_for_text());
  mapper.feed(text("y"), out);
  // ASSERT, since the next line reads out[0].
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out[0].event.key, "y");
  EXPECT_FALSE(mapper.waiting_for_text());
  // The key has already been paired with its text, so ending the batch must not give it a second
  // time.
  mapper.end_batch(out);
  EXPECT_EQ(out.size(), 1U);
}

// Every key of the table in every state it lists, pressed with nothing else
// and no text coming: the mapper gives what the table says. (The tests
// above check the table's key strings against the PC keyboard's.)
TEST(KeyMapper, EveryKeyOfTheTableGivesItsEntry) {
  using input::KeyGives;
  using W = KeyGives::What;
  // A layout character key is given the symbol '#'.
  const auto expected = [](const KeyGives& g) -> std::string {
    switch (g.what) {
      case W::Nothing: return "none";
      case W::Character:
        return g.code < 32 ? "^" + std::to_string(g.code)
                           : std::string(1, static_cast<char>(g.code));
      case W::Layout: return "#";
      case W::Scan: return "0+" + std::to_string(g.code);
      case W::Shift: return "shift";
      case W::Lock: return g.code == 0 ? "lock(none)" : "lock(0+" + std::to_string(g.code) + ")";
      case W::Pause: return "pause";
      case W::Break: return "break";
    }
    return "?";
  };
  const struct {
    const char* name;
    Uint16 mod;
    KeyGives input::KeyRow::*entry;
  } states[] = {
      {"alone", KMOD_NONE, &input::KeyRow::plain},
      {"Shift", KMOD_LSHIFT, &input::KeyRow::shift},
      {"Ctrl", KMOD_RCTRL, &input::KeyRow::ctrl},
      {"Alt", KMOD_LALT, &input::KeyRow::alt},
      {"Num Lock", KMOD_NUM, &input::KeyRow::num_lock},
  };
  int checked = 0;
  for (const input::PcKey& key : input::pc_keys()) {
    // A key that gives nothing is as a key not listed (its layout decides).
    if (key.row.gives_nothing()) continue;
    const auto scancode = static_cast<SDL_Scancode>(key.usage);
    const bool letter = scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z;
    const SDL_Keycode sym = letter ? SDLK_a + (scancode - SDL_SCANCODE_A) : '#';
    for (const auto& state : states) {
      const bool keypad = (key.row.flags & input::KeyRow::kKeypad) != 0;
      if (state.mod == KMOD_NUM && !keypad) continue;
      const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
      if (state.mod == KMOD_LALT && enter) continue;  // Alt+Enter: full screen
      EXPECT_EQ(run(tap(scancode, sym, state.mod)), S{expected(key.row.*state.entry)})
          << SDL_GetScancodeName(scancode) << " " << state.name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 400);
}

TEST(KeyMapper, PageDownIsNotCapitalQ) {
  const KeyEvent e =
      backends::sdl::key_without_text({SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, 0});
  EXPECT_EQ(e.key, std::string("\0Q", 2));
  EXPECT_NE(e.key, "Q");
}

}  // namespace

#pragma once
// The browser backend: the screen on a <canvas>, the keyboard from the
// page's keydown events, the clock from performance.now(). Built with
// emscripten only; its JavaScript half is web_platform.js.
//
// The program's blocking waits yield to the browser (ASYNCIFY): the game
// code stays as it is. The build makes the calls through the platform
// contract direct calls (it has this one backend), so that only the
// functions that can be on the stack during a wait are instrumented; it
// catches no exceptions, and so the program ends in close(), which never
// returns. Presenting goes by frames of the display's period (the page's
// half says when one begins): the screen is converted through the palette
// and put on the page when a frame begins, only the bands of rows that
// differ from what was last shown, so at most once per frame.
//
// Waits shorter than what is left of the frame on its way do not sleep: the
// program's clock runs ahead of real time, by less than a frame, to the end
// of the wait, since nothing it draws meanwhile could be seen before that
// frame anyway. The longer waits sleep until the frame that shows the screen
// (a beam's puts, 2.5 ms each, are paced a frame's worth at a time) or until
// shortly before their deadline. So the program's time is exact and what is
// shown is at most one frame late.
//
// A program polling an empty keyboard sleeps until a key, and until the next
// frame when it has drawn something new; a hidden page gets no frames, and
// the game waits until it is shown again.
//
// The held battle keys repeat for each player on their own (KeyRepeat), as
// in the window, instead of the browser's repeat of the key pressed last;
// every other key keeps the browser's repeat. The players' own keys, from
// the page's settings panel, reach the game as the keys they stand for. Keys held when the page
// loses the focus count as released, and the pause key ends every repeat (a key held through a
// pause repeats again only once pressed anew). The page's touch controls hold keys the same way,
// through the same queue of key events. Gamepads are read when the program reads keys or waits
// (web_pads.h); a sleeping wait for a key is woken when they change, by
// the page's half, which looks at them once a frame period meanwhile.
// Online play's network wakes the same sleeps (wake_on_readable).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "backends/web/web_keymap.h"
#include "backends/web/web_pads.h"
#include "backends/web/web_script.h"

#include "contract/platform.h"
#include "contract/screen.h"
#include "input/key_bindings.h"
#include "input/key_repeat.h"
#include "input/poll_policy.h"

namespace backends::web {

class WebPlatform final : public contract::Platform {
 public:
  WebPlatform();

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  contract::Nanos now() override;
  // Tells the page (its figures and checks) what each key read returned.
  void key_read(const contract::KeyString& key) override;
  // The page has one network queue, online play's (net/web/page_link.js):
  // any descriptor watches it, -1 none. A sleep that a key ends ends too
  // when the queue has something.
  bool wake_on_readable(int descriptor) override;
  // The opponent the page's control asks for: 0 for two players, or the
  // number of the control's choice (its meaning is the program's).
  int opponent_choice() const;
  // The menu keys (letters) the page's touch controls offer now.
  void show_menu_keys(std::string_view letters);
  // The program is over: its last screen goes to the page, which says that
  // the game has ended, and the program sleeps for good. A page's program
  // has nowhere to return to, so this never returns.
  [[noreturn]] void close() override;

  // The page shows the screen in bands of this many rows (a text row), each
  // on a canvas of its own, and is handed only the bands that changed.
  static constexpr int kBandRows = 14;
  static constexpr int kBands = contract::kScreenHeight / kBandRows;

 private:
  int drain(contract::InputSink& sink);
  // Takes the page's key settings when they changed.
  void take_key_settings();
  // A key down or up of the page, at `t`, into `sink`; true when it gave a keystroke.
  bool key_event(int type, const char* key, const char* code, int location, int modifiers,
                 contract::Nanos t, contract::InputSink& sink);
  // Reads the pads at `t`, into `sink`; returns the keystrokes given.
  int read_pads(contract::Nanos t, contract::InputSink& sink);
  // How long a sleep at `t` may last before a repeat falls due.
  contract::Nanos until_repeat(contract::Nanos t) const;
  void wait(contract::Nanos deadline, contract::InputSink& sink, contract::ScreenView screen,
            bool return_on_key);
  // One yield to the browser; returns true when it ended because a frame
  // began (and notes whether the network ended it).
  bool sleep(contract::Nanos timeout, bool want_frame, bool wake_on_key);
  // After a frame began: presents if the screen changed.
  void frame(contract::ScreenView screen);
  bool differs(contract::ScreenView screen) const;
  contract::Nanos real_time() const;
  // The test mode: types a key string as the page's key events, or hands
  // it to the game directly when no key event of the page gives it; and
  // types the script's step for a key read.
  void type(const contract::KeyString& key);
  void type_script_step(contract::ScreenView screen);
  // Hands `screen` to the page as the last one and sleeps for good.
  [[noreturn]] void stop(contract::ScreenView screen, bool ended);

  static constexpr int kMostPads = 4;
  // A key event's modifier bit that marks a key of the page's own controls
  // (web_platform.js sets it): beside the DOM's (web_keymap.h).
  static constexpr int kOwnControl = 1 << 7;
  static_assert(kOwnControl > kDomCapsLock);

  input::KeyRepeat repeats_;
  input::KeyBindings keys_;  // the players' own keys, from the page's settings
  WebPads pads_{repeats_};
  std::vector<contract::KeyEvent> pad_keys_;
  std::optional<WebScript> script_;           // the page's test mode
  std::vector<contract::KeyString> untyped_;  // test keys no page key event gives
  std::vector<input::TimedKey> repeat_buffer_;
  std::vector<std::uint32_t> rgba_;  // the canvas's picture, R G B A bytes
  contract::ScreenCopy shown_;       // the screen last presented
  bool shown_any_ = false;
  contract::Nanos clock_{0};      // the program's time: real time, or ahead of it within a frame
  contract::Nanos frame_end_{0};  // when the frame after the current one is expected
  input::PollPolicy policy_;
  bool network_woke_ = false;                    // the last sleep ended for online play's network
  contract::ScreenView last_{nullptr, nullptr};  // as last handed to a poll or wait
};

}  // namespace backends::web

// key_flood SECONDS [KEYSYM...]: types at the focused window of $DISPLAY
// through XTEST, as fast as the X server takes the keys, for SECONDS, then
// prints how many keystrokes it typed. The keys ("comma period" unless
// given) are pressed and released in turn, like a stuck input tool.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
  if (!(seconds > 0.0 && seconds <= 3600.0)) {
    std::fprintf(stderr, "usage: key_flood SECONDS [KEYSYM...] (SECONDS up to 3600)\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "key_flood: cannot open the display\n");
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "key_flood: the X server has no XTEST\n");
    return 1;
  }
  std::vector<const char*> names(argv + 2, argv + argc);
  if (names.empty()) names = {"comma", "period"};
  std::vector<KeyCode> keys;
  for (const char* name : names) {
    const KeySym sym = XStringToKeysym(name);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
      std::fprintf(stderr, "key_flood: no key for %s\n", name);
      return 1;
    }
    keys.push_back(code);
  }

  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  long long typed = 0;
  // A round trip every batch: the server takes the keys as fast as it can
  // handle them, never more than a batch ahead.
  constexpr int kBatch = 256;
  while (Clock::now() < end) {
    for (int i = 0; i < kBatch; ++i, ++typed) {
      const KeyCode key = keys[static_cast<std::size_t>(typed) % keys.size()];
      XTestFakeKeyEvent(display, key, True, CurrentTime);
      XTestFakeKeyEvent(display, key, False, CurrentTime);
    }
    XSync(display, False);
  }
  XCloseDisplay(display);
  std::printf("%lld\n", typed);
  return 0;
}

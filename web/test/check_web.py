#!/usr/bin/env python3
"""The browser build in a real headless Chromium, checked against the replay
tool: each key script is typed into the page through its keyboard events
(the page's test mode) and the last screen's colour numbers and palette must
be those murgolax-replay gives for the same script.

Also checked: the page from a static web server as well as from file://, no
network requests beyond the page's own files, a screenshot of the title
menu in the right colours (written to --screenshot when asked), the page
played with trusted input (keys, a pause with a key held, touches with two
and three fingers, gamepads) ending on the replay tool's screens, the
sentence the page shows when the game cannot run, and in the whole browser
its manifest and its service worker serving it offline (input_checks.py,
page_checks.py).

  check_web.py --page build-web/index.html --replay build/app/murgolax-replay
               [--screenshot docs/web-title-menu.png]

Exit status 0 when everything matched, 1 otherwise, 77 without a browser.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The PNG module is the page build's own (web/png.py).
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import browser  # noqa: E402
import input_checks  # noqa: E402
import keys_checks  # noqa: E402
import page_checks  # noqa: E402
import player_checks  # noqa: E402
import png  # noqa: E402

# The player 1 round: both tanks miss once, then hits (two of them by player
# 2) until player 1 has won the round; a block needs the tanks moved aside.
ROUND = ("p space 0 " + ". " * 10 + "space " + ". " * 10 + "0 " + ". " * 10 + "space " +
         ". " * 10 + ", , , , , 4 4 4 4 4 space " + ". " * 10 + "0 " +
         (". " * 10 + "space ") * 6)

# name, key script: the screens of the game and the keyboard's kinds of keys.
CASES = [
    ("title menu", ""),
    ("title menu after keys it ignores", "ext:72 chr:13 x ext:81 ext:59 ext:133 chr:27 idle"),
    ("instructions", "i"),
    ("instructions left for the title menu", "I chr:9 idle"),
    ("battle, both tanks moved", "p . . . > 4 4 6"),
    ("round won, with hits, misses and beams", ROUND),
    ("quit prompt in the battle", "p . . 4 q"),
    ("quit prompt answered no", "p q n , ,"),
    ("quit confirmation", "q"),
    ("closing screen", "q y"),
    ("program ended from the closing screen", "q y x"),
    ("final result after the quit prompt", "p q y"),
    ("final result, another match declined", "p q y x n"),
    ("pause during the title menu", "pause x idle p"),
    ("pause during a battle", "p . pause x . 4 pause ext:72 space"),
    ("every token of the replay tool", "@0 p @120 idle*3 chr:0 ext:0 chr:9 . @400 4 chr:200"),
]


def ega_rgb(value):
    def level(strong, weak):
        return ((value >> strong) & 1) * 0xAA + ((value >> weak) & 1) * 0x55
    return (level(2, 5), level(1, 4), level(0, 3))


def replay(tool, script, directory):
    path = os.path.join(directory, "replay.png")
    out = subprocess.run([tool, "--keys", script, "--png", path], capture_output=True,
                         text=True, check=True).stdout
    reads = int(out.split("reads=")[1].split()[0])
    pixels, palette = png.read_indexed(path)
    return pixels, palette, reads


def page_url(base, script):
    return base + "#test=" + urllib.parse.quote(script, safe="")


def run_page(b, url, timeout=60):
    """Loads the page in test mode; returns its result, or {"error": ...}
    when the page threw or gave none in time."""
    b.navigate("about:blank")
    del b.events[:]
    b.navigate(url)
    try:
        return _wait_result(b, timeout)
    finally:
        requested.extend(e["params"]["request"]["url"] for e in b.events
                         if e.get("method") == "Network.requestWillBeSent")


# Every address the page asked for, in all runs.
requested = []


def _wait_result(b, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        text = b.evaluate("(document.getElementById('result') || {}).textContent")
        if text:
            return json.loads(text)
        for event in b.events:
            if event.get("method") == "Runtime.exceptionThrown":
                details = event["params"]["exceptionDetails"]
                text = details.get("exception", {}).get("description", details.get("text"))
                return {"error": "the page threw: %s" % str(text).split("\n")[0]}
        time.sleep(0.05)
    return {"error": "no result after %d s" % timeout}


def compare(name, result, expected, reads=True):
    pixels, palette, expected_reads = expected
    if "error" in result or "failure" in result:
        return "%s: %s" % (name, result.get("error") or result["failure"])
    screen = result["screen"]
    if len(screen) != len(pixels):
        return "%s: %d colour numbers, expected %d" % (name, len(screen), len(pixels))
    for i, value in enumerate(pixels):
        if int(screen[i], 16) != value:
            return "%s: colour %s at (%d, %d), the replay has %d" % (
                name, screen[i], i % 640, i // 640, value)
    browser_palette = [ega_rgb(v) for v in result["palette"]]
    if browser_palette != palette[:16]:
        return "%s: palette %s, the replay has %s" % (name, browser_palette, palette)
    ended = name.startswith("program ended")
    if result["ended"] != ended:
        return "%s: the program %s, but the replay's %s" % (
            name, "ended" if result["ended"] else "did not end", "did" if ended else "did not")
    if reads and result["reads"] != expected_reads:
        return "%s: stopped at key read %d, the replay at %d" % (name, result["reads"],
                                                                  expected_reads)
    return None


# Key events and whether the page keeps them from the browser: the game's
# keys do not scroll the page, browser shortcuts are left alone.
DEFAULT_ACTIONS = [
    ("{key: 'p', code: 'KeyP'}", True),
    ("{key: ' ', code: 'Space'}", True),
    ("{key: 'ArrowDown', code: 'ArrowDown'}", True),
    ("{key: 'PageDown', code: 'PageDown'}", True),
    ("{key: '0', code: 'Numpad0', location: 3}", True),
    ("{key: 'Tab', code: 'Tab'}", False),  # the focus moves on
    ("{key: 'Tab', code: 'Tab', shiftKey: true}", False),
    ("{key: 'Pause', code: 'Pause', ctrlKey: true}", True),
    ("{key: 'Enter', code: 'Enter', altKey: true}", True),  # the page's full screen
    ("{key: 'w', code: 'KeyW', ctrlKey: true}", False),
    ("{key: 't', code: 'KeyT', ctrlKey: true}", False),
    ("{key: 'F5', code: 'F5'}", False),
    ("{key: 'F11', code: 'F11'}", False),
    ("{key: 'F12', code: 'F12'}", False),
    ("{key: 'ArrowLeft', code: 'ArrowLeft', altKey: true}", False),  # back
    ("{key: 'r', code: 'KeyR', metaKey: true}", False),
]


def check_default_actions(b):
    wrong = []
    for init, prevented in DEFAULT_ACTIONS:
        kept = b.evaluate("!document.getElementById('screen').dispatchEvent(new KeyboardEvent("
                          "'keydown', Object.assign({bubbles: true, cancelable: true}, %s)))"
                          % init)
        if kept != prevented:
            wrong.append("%s %s" % (init, "reaches the browser" if prevented else "is kept from it"))
    return "default actions: " + "; ".join(wrong) if wrong else None


def check_held_keys(b, url):
    """Both players' held battle keys repeat at once; leaving the page lets
    go of them."""
    b.navigate("about:blank")
    b.navigate(url)
    b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)
    key = ("document.getElementById('screen').dispatchEvent(new KeyboardEvent('%s', "
           "Object.assign({bubbles: true, cancelable: true}, %s)))")
    reads = "murgolaxMetrics.keys.filter(k => k[1] === %d).length"
    for kind in ("keydown", "keyup"):
        b.evaluate(key % (kind, "{key: 'p', code: 'KeyP'}"))
    b.wait_for(reads % ord("p"), 10)
    time.sleep(0.3)
    b.evaluate(key % ("keydown", "{key: '.', code: 'Period'}"))
    b.evaluate(key % ("keydown", "{key: '4', code: 'Numpad4', location: 3, modifierNumLock: true}"))
    time.sleep(1.5)
    counts = [b.evaluate(reads % ord(c)) for c in ".4"]
    # A press, then after the 500 ms delay 30 a second.
    if min(counts) < 10:
        return "held keys: '.' read %d times, '4' %d times in 1.5 s" % tuple(counts)
    b.evaluate("window.dispatchEvent(new Event('blur'))")
    time.sleep(0.2)
    before = [b.evaluate(reads % ord(c)) for c in ".4"]
    time.sleep(0.5)
    after = [b.evaluate(reads % ord(c)) for c in ".4"]
    if after != before:
        return "held keys: still repeating after the page lost the focus (%s, then %s)" % (
            before, after)
    return None


def check_screenshot(b, expected, path):
    """The page as shown: the canvas in the title menu's colours."""
    data = b.page("Page.captureScreenshot", format="png")["data"]
    with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as f:
        f.write(base64.b64decode(data))
        shot = f.name
    try:
        box = b.evaluate("(() => { const r = document.getElementById('screen')"
                         ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        _, _, pixel = png.read_rgb(shot)
        pixels, palette, _ = expected
        left, top, width, height = box
        checked = 0
        # Game pixels inside runs of one colour: what scaling leaves exactly.
        for gy in range(2, 348, 7):
            for gx in range(2, 638, 9):
                c = pixels[gy * 640 + gx]
                if any(pixels[(gy + dy) * 640 + gx + dx] != c
                       for dy in (-2, -1, 0, 1, 2) for dx in (-2, -1, 0, 1, 2)):
                    continue
                x = int(left + (gx + 0.5) * width / 640)
                y = int(top + (gy + 0.5) * height / 350)
                got = pixel(x, y)
                want = palette[c]
                if any(abs(g - w) > 2 for g, w in zip(got, want)):
                    return "screenshot: %s at (%d, %d), game pixel (%d, %d) is %s" % (
                        got, x, y, gx, gy, want)
                checked += 1
        if checked < 500:
            return "screenshot: only %d pixels could be checked" % checked
        if path:
            tmp = path + ".tmp"
            with open(shot, "rb") as src, open(tmp, "wb") as dst:
                dst.write(src.read())
            os.replace(tmp, path)
        return None
    finally:
        os.unlink(shot)


def serve(directory, port=0):
    class Quiet(http.server.ThreadingHTTPServer):
        def handle_error(self, request, client_address):
            pass

    # Every path asked for is kept in server.asked (the browser's own
    # requests, such as an icon, show only here, not among the page's).
    asked = []
    handler_class = type("Handler", (http.server.SimpleHTTPRequestHandler,), {
        "log_message": lambda self, *args: asked.append(self.path.split("?")[0])})
    server = Quiet(("127.0.0.1", port), functools.partial(handler_class, directory=directory))
    server.asked = asked
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def attempt(check):
    """Runs one check; what it returns, or what it raised, is its failure."""
    try:
        return check()
    except (TimeoutError, RuntimeError) as error:
        return "%s: %s" % (type(error).__name__, error)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", required=True, help="the built index.html")
    parser.add_argument("--replay", required=True, help="the murgolax-replay executable")
    parser.add_argument("--screenshot", help="where to write the title menu screenshot")
    args = parser.parse_args()
    if browser.find_browser() is None:
        print("check_web: no Chromium; skipped")
        return 77
    page = os.path.abspath(args.page)
    failures = []
    with tempfile.TemporaryDirectory() as work, browser.Browser(1024, 1040) as b:
        b.open_page()
        b.page("Network.enable")
        file_base = "file://" + page
        for name, script in CASES:
            expected = replay(args.replay, script, work)
            started = time.monotonic()
            failure = compare(name, run_page(b, page_url(file_base, script)), expected)
            print("%-45s %s (%.1f s)" % (name, "FAILED" if failure else "same as the replay",
                                        time.monotonic() - started))
            if failure:
                failures.append(failure)
            if script == "" and not failure:
                failure = check_screenshot(b, expected, args.screenshot)
                print("%-45s %s" % ("screenshot of the title menu",
                                    "FAILED" if failure else "in its colours"))
                if failure:
                    failures.append(failure)
                # A second and a half later, the bands that stayed still
                # still show their picture (nothing draws them again).
                time.sleep(1.5)
                failure = check_screenshot(b, expected, None)
                print("%-45s %s" % ("screenshot, still bands", "FAILED" if failure else
                                    "in its colours"))
                if failure:
                    failures.append(failure)

        failure = check_held_keys(b, file_base)
        print("%-45s %s" % ("held keys of both players", "FAILED" if failure else
                            "repeat at once, released on leaving the page"))
        if failure:
            failures.append(failure)

        failure = check_default_actions(b)
        print("%-45s %s" % ("keys kept from the browser", "FAILED" if failure else
                            "the game's only"))
        if failure:
            failures.append(failure)

        # Only the page's own files are ever asked for.
        asked = sorted({u.split("#")[0] for u in requested} - {"about:blank"})
        folder = file_base.rsplit("/", 1)[0] + "/"
        own = {folder + name for name in page_checks.PAGE_FILES}
        others = [u for u in asked if u not in own and not u.startswith(("data:", "blob:"))]
        print("%-45s %s" % ("requests beyond the page's files", others or "none"))
        if others:
            failures.append("requests beyond the page's own files: %s" % others)

        refused = run_page(b, page_url(file_base, "p shot:a.png"))
        failure = None if "shots" in refused.get("error", "") else "got %s" % refused
        print("%-45s %s" % ("a script the page cannot play", "FAILED" if failure else
                            "refused: " + refused.get("error", "")))
        if failure:
            failures.append("script with a shot: %s" % failure)

        def expect(script):
            return replay(args.replay, script, work)

        checks = [
            ("desktop 1024x768: everything in the window", "nothing to scroll to",
             lambda: page_checks.check_desktop_layout(b, file_base, 1024, 768)),
            ("desktop 1366x768: everything in the window", "nothing to scroll to",
             lambda: page_checks.check_desktop_layout(b, file_base, 1366, 768)),
            ("keyboard: both players hold keys", "trusted keys, the replay's screen",
             lambda: input_checks.check_keyboard(b, file_base, expect, compare)),
            ("pause with a battle key held", "no repeat ends it, none after it",
             lambda: input_checks.check_pause_with_held_key(b, file_base, expect, compare)),
            ("touch, tablet landscape, 2 and 3 fingers", "the replay's screen",
             lambda: input_checks.check_touch(b, file_base, expect, compare, 1024, 768)),
            ("touch, phone portrait, 2 and 3 fingers", "the replay's screen",
             lambda: input_checks.check_touch(b, file_base, expect, compare, 390, 844)),
            ("touch, phone sideways, 2 and 3 fingers", "the replay's screen",
             lambda: input_checks.check_touch(b, file_base, expect, compare, 844, 390)),
            ("two gamepads plugged in", "the replay's screen",
             lambda: input_checks.check_pads_in_page(b, file_base, expect, compare)),
            ("the computer chosen for the top tank", "plays it, the person the bottom one",
             lambda: player_checks.check_computer_on_top(b, file_base)),
            ("the computer chosen for both tanks", "plays a match on its own",
             lambda: player_checks.check_computer_on_both(b, file_base)),
            ("who plays, kept for the next visit", "as chosen or stored",
             lambda: player_checks.check_remembered(b, file_base)),
            ("keys of one's own, trusted keys", "rebound, refused, reset; the replay's screen",
             lambda: keys_checks.check_rebinding(b, file_base, expect, compare)),
            ("keys of one's own, kept for the next visit", "as bound; a refused text said",
             lambda: keys_checks.check_keys_remembered(b, file_base)),
            ("keys going elsewhere", "said on the picture's edge, a click gives them back",
             lambda: keys_checks.check_focus_edge(b, file_base)),
        ]
        for name, good, check in checks:
            started = time.monotonic()
            failure = attempt(check)
            if failure:
                # Trusted input on a loaded machine can miss its timing once;
                # a second failure is a fault. Said aloud either way.
                print("%-45s first try: %s" % (name, failure))
                failure = attempt(check)
            print("%-45s %s (%.1f s)" % (name, "FAILED" if failure else good,
                                        time.monotonic() - started))
            if failure:
                failures.append(failure)

        failures += page_checks.check_failures(b, os.path.dirname(page), work)

        server = serve(os.path.dirname(page))
        try:
            base = "http://127.0.0.1:%d/%s" % (server.server_address[1], os.path.basename(page))
            name, script = CASES[-1]
            failure = compare(name + " (web server)", run_page(b, page_url(base, script)),
                              replay(args.replay, script, work))
            print("%-45s %s" % ("from a static web server",
                                "FAILED" if failure else "same as the replay"))
            if failure:
                failures.append(failure)
        finally:
            server.shutdown()
            server.server_close()
        failures += page_checks.check_full_browser(os.path.dirname(page), work, serve)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

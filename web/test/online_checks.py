#!/usr/bin/env python3
"""The page's online play end to end: a real murgolax-lobby serving the
built page, real Chromium pages (headless) as the host, the guest and a
spectator, joined by the host's link, typing with trusted key events of the
DevTools protocol; the match ends on the same screens and read counts on
every page as the replay tool gives for the host's reads.

  online_checks.py --page build-web/index.html --lobby build/lobby/murgolax-lobby
                   --replay build/app/murgolax-replay

Exit status 0 when everything held, 1 otherwise, 77 without a browser or a
built page.
"""

import argparse
import base64
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import browser  # noqa: E402
import check_web  # noqa: E402
import input_checks  # noqa: E402

# Chromium hides a host candidate's address behind an mDNS name, which no
# resolver here answers: the peers then find each other only through STUN.
# The tests use the real addresses, as the lobby's STUN would give them.
BROWSER_FLAGS = ["--disable-features=WebRtcHideLocalIpsWithMdns",
                 "--allow-loopback-in-peer-connection"]

# The match the checks play: the host starts a battle and fires, the guest
# moves the bottom tank and fires, the host moves; then the host quits the
# battle, declines another match and ends the program from the closing screen.
HOST_KEYS_1 = ["p"]
GUEST_KEYS = ["4", "4", "6", "0"]
CODE_ALPHABET = "23456789ABCDEFGHJKMNPQRSTUVWXYZ"

HOST_KEYS_2 = [".", ".", " ", "q", "y", "x", "n", "x"]


class Lobby:
    """murgolax-lobby on a free loopback port, serving the page."""

    def __init__(self, program, page_dir, args=()):
        self.process = subprocess.Popen(
            [program, "--port=0", "--bind=127.0.0.1", "--page=" + page_dir] + list(args),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"port (\d+)", line)
        if not match:
            self.close()
            raise RuntimeError("the lobby did not start: %s" % line.strip())
        self.url = "http://127.0.0.1:%s/" % match.group(1)
        self.page = os.path.join(page_dir, "index.html")

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def token(read):
    """A key read's result as a token of the replay tool's key scripts."""
    if not read:
        return "idle"
    if len(read) == 1:
        c = read[0]
        if c == 32:
            return "space"
        return chr(c) if 32 < c < 127 else "chr:%d" % c
    return "ext:%d" % read[1]


def script_of(reads):
    """The reads as a key script, runs of empty reads as idle*N."""
    tokens = []
    empty = 0
    for read in reads:
        if not read:
            empty += 1
            continue
        if empty:
            tokens.append("idle*%d" % empty)
            empty = 0
        tokens.append(token(read))
    if empty:
        tokens.append("idle*%d" % empty)
    return " ".join(tokens)


def check_value(host_key, member_key):
    """The check value of two keys, by the rule of docs/online.md."""
    def raw(key):
        return base64.urlsafe_b64decode(key + "=")
    digest = hashlib.sha256(b"murgolax check" + raw(host_key) + raw(member_key)).digest()
    number = int.from_bytes(digest[:8], "big")
    symbols = ""
    for i in range(6):
        symbols += (" " if i == 3 else "") + CODE_ALPHABET[number % 31]
        number //= 31
    return symbols


def reads_of_key(b, key):
    return b.evaluate("murgolaxMetrics.reads.filter(r => r.length === 1 && r[0] === %d).length"
                      % ord(key))


def type_and_wait(typer, readers, key, timeout=20):
    """Taps `key` on `typer`'s page and waits until every page in `readers`
    has read it once more."""
    before = [reads_of_key(b, key) for b in readers]
    input_checks.tap_key(typer, key)
    for b, count in zip(readers, before):
        try:
            b.wait_for("murgolaxMetrics.reads.filter(r => r.length === 1 && r[0] === %d).length"
                       " > %d" % (ord(key), count), timeout)
        except TimeoutError:
            raise TimeoutError("%r typed, not read: the last reads %s" % (key, [
                script_of(p.evaluate("murgolaxMetrics.reads.slice(-300)")) for p in readers]))


def online_page(namespace=None):
    """A browser with the page open and focused, as a player has it; in
    network namespace `namespace`, if given."""
    b = browser.Browser(args=BROWSER_FLAGS,
                        prefix=["ip", "netns", "exec", namespace] if namespace else [])
    try:
        b.open_page()
        b.page("Emulation.setFocusEmulationEnabled", enabled=True)
    except Exception:
        b.close()
        raise
    return b


def online_arguments(doc, required=True):
    """The command line of a script that plays through murgolax-lobby."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--page", required=required)
    parser.add_argument("--lobby", required=required)
    return parser


def open_room(host, lobby_url):
    """The host's page opens a room through its panel; returns the link."""
    host.navigate(lobby_url + "index.html")
    host.wait_for("!!document.getElementById('online-host')", 20)
    host.evaluate("document.getElementById('online-host').click()")
    return host.wait_for("(document.getElementById('online-link') || {}).href", 20)


def connected(page, timeout=30):
    """Waits for the page's check value; returns it, or what the page said."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        state = page.evaluate(
            "(function () { var c = document.getElementById('online-check');"
            " var s = document.getElementById('online-status');"
            " return c && s ? [c.dataset.value || '', s.dataset.failed || ''] : ['', '']; })()")
        if state[0] or state[1]:
            return state[0] or "failed: " + state[1]
        time.sleep(0.05)
    return "no connection after %d s" % timeout


def finished(page, timeout=30):
    return page.wait_for("window.murgolaxFinished", timeout)


def same_ends(pages, replay):
    """Waits for every page's program to end; None when all ended on the
    screen the replay tool gives for the host's reads, and the guest made
    those reads (a spectator makes none: it shows the host's pictures), or
    what differs."""
    ends = [finished(b) for b in pages]
    reads = [b.evaluate("murgolaxMetrics.reads") for b in pages]
    with tempfile.TemporaryDirectory() as work:
        pixels, palette, expected_reads = check_web.replay(replay, script_of(reads[0]), work)
    for name, end, count in zip(("host", "guest", "spectator"), ends, reads):
        if not end["ended"]:
            return "the %s's program did not end" % name
        if name != "spectator" and count != reads[0]:
            return "the %s read %s, the host %s" % (name, script_of(count), script_of(reads[0]))
        if name == "spectator" and count:
            return "the spectator's page read %s itself" % script_of(count)
        # (compare() expects the program's end from a name that says so.)
        problem = check_web.compare("program ended on the " + name + "'s page", end,
                                    (pixels, palette, expected_reads), reads=False)
        if problem:
            return "%s (the host's reads: %s)" % (problem, script_of(reads[0]))
    if len(reads[0]) != expected_reads:
        return "the replay made %d reads, the host %d" % (expected_reads, len(reads[0]))
    return None


def check_match(lobby, replay, spectate):
    """Host, guest (and a spectator) play a short match; None or what went wrong."""
    pages = []
    try:
        for _ in range(3 if spectate else 2):
            pages.append(online_page())
        host, guest = pages[0], pages[1]
        link = open_room(host, lobby.url)
        if "#join=" not in link or "&key=" not in link:
            return "the host's link names no room and key: %s" % link
        guest.navigate(link)
        checks = [connected(guest), connected(host)]
        if checks[0] != checks[1] or checks[0].startswith(("failed", "no connection")):
            return "check values: guest %s, host %s" % tuple(checks)
        keys = host.evaluate("document.getElementById('online-check').dataset.keys").split()
        if keys[0] != link.split("&key=")[1] or checks[0] != check_value(*keys):
            return "check value %s of keys %s, the rule gives %s" % (checks[0], keys,
                                                                     check_value(*keys))
        if spectate:
            pages[2].navigate(link.replace("#join=", "#spectate="))
            seen = connected(pages[2])
            if seen.startswith(("failed", "no connection")):
                return "the spectator: %s" % seen
        path = guest.wait_for("document.getElementById('online-path').dataset.path", 10)
        if path != "direct":
            return "the guest's path is %s on loopback" % path
        players = pages[:2]
        for key in HOST_KEYS_1:
            type_and_wait(host, players, key)
        for key in GUEST_KEYS:
            type_and_wait(guest, players, key)
        for key in HOST_KEYS_2[:-1]:
            type_and_wait(host, players, key)
        input_checks.tap_key(host, HOST_KEYS_2[-1])
        return same_ends(pages, replay)
    finally:
        for b in pages:
            b.close()


def check_refusals(lobby):
    """A link whose key is not the host's is refused with its reason on the
    guest's page and screen; a page without a lobby says so."""
    host = browser.Browser(args=BROWSER_FLAGS)
    guest = browser.Browser(args=BROWSER_FLAGS)
    try:
        for b in (host, guest):
            b.open_page()
        link = open_room(host, lobby.url)
        # Another key, as a party in the middle would have to show.
        forged = link[:link.index("&key=") + 5] + "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"
        guest.navigate(forged)
        said = connected(guest)
        if "someone is in the middle" not in said:
            return "a link with another key: %s" % said
        # The page without a lobby: a plain web server has no lobby.json.
        server = check_web.serve(os.path.dirname(lobby.page))
        url = "http://127.0.0.1:%d/" % server.server_address[1]
        try:
            guest.navigate(url + "index.html")
            guest.wait_for("!!document.getElementById('online-host')", 20)
            guest.evaluate("document.getElementById('online-host').click()")
            said = guest.wait_for(
                "/No lobby/.test(document.getElementById('online-status').textContent) &&"
                " document.getElementById('online-status').textContent", 20)
            if "needs the page from murgolax-lobby" not in said:
                return "a page without a lobby says: %s" % said
        finally:
            server.shutdown()
        return None
    finally:
        host.close()
        guest.close()


def main():
    parser = online_arguments(__doc__)
    parser.add_argument("--replay", required=True)
    args = parser.parse_args()
    if not os.path.exists(args.page) or browser.find_browser() is None:
        print("skipped: no built page (make web) or no Chromium")
        return 77
    lobby = Lobby(args.lobby, os.path.dirname(os.path.abspath(args.page)))
    failures = 0
    try:
        checks = [("browser to browser, direct", lambda: check_match(lobby, args.replay, False)),
                  ("browser to browser with a spectator",
                   lambda: check_match(lobby, args.replay, True)),
                  ("a forged key and a page without a lobby", lambda: check_refusals(lobby))]
        for name, check in checks:
            problem = check_web.attempt(check)
            print("%s: %s" % (name, problem or "ok"))
            failures += problem is not None
    finally:
        lobby.close()
    print("%d passed, %d failed" % (len(checks) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

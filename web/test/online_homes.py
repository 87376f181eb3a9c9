#!/usr/bin/env python3
"""The page's online play across a small internet of network namespaces
(tests/net/homes_lib.sh makes it): each page in Chromium inside a home of
its own behind a NAT router, the lobby and coturn in the "internet"; the
match ends on the same screens and reads on every page as the replay tool
gives for the host's reads. Run by tests/net/page_homes_test.sh, which
makes the namespaces and names them here.

  online_homes.py --lobby-url URL --replay murgolax-replay --host-ns NS --guest-ns NS
                  [--spectator-ns NS] [--path direct|relayed]
                  [--cut CMD --mend CMD] [--move CMD]
  online_homes.py --lobby-url URL --replay murgolax-replay --guest-ns NS
                  --desktop-code CODE --desktop-reads FILE --desktop-out FILE
                  [--desktop-leaves]

--cut and --mend (shell commands) cut the guest's home off for 10 s in the
middle of the battle and mend it; --move gives the guest's machine another
address there. Either way the guest's page must make a new
connection, whose candidates are gathered anew (an ICE restart), and the
match must go on. With --desktop-code the host is a desktop program that opened
room CODE and plays a match on its own: the page types the code into its
panel, follows the match, and must end on the screen and the reads the
replay tool gives for the desktop's reads (--desktop-reads, once the
desktop's output, --desktop-out, says it ended); with --desktop-leaves the
desktop leaves mid-battle instead, and the page must tell its player so.
Exit status 0 when everything held, 1 otherwise.
"""

import argparse
import faulthandler
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import browser  # noqa: E402
import check_web  # noqa: E402
import online_checks  # noqa: E402

DROP_SECONDS = 10

# A connection's statistics, or none if the browser does not give them
# within 5 s.
STATS = "(pc => Promise.race([pc.getStats(), new Promise(r => setTimeout(() => r(new Map()), 5000))]))"

# What a page's connections are doing, for a check that failed.
DESCRIBE = """(async () => {
  var out = [location.hash, document.getElementById('online-status').textContent,
             'reads ' + murgolaxMetrics.reads.length];
  for (var slot in MurgolaxRtc.peers) {
    var p = MurgolaxRtc.peers[slot];
    out.push('slot ' + slot + ': ' + p.pc.connectionState + ', channels ' +
             p.channels.map(c => c.readyState).join(' '));
    (await %s(p.pc)).forEach(e => {
      if (e.type === 'candidate-pair' && e.nominated)
        out.push('  pair ' + e.state + ', sent ' + e.bytesSent + ', received ' + e.bytesReceived);
    });
  }
  return out.join('; ');
})()""" % STATS


# A page's connection to slot SLOT (0 the host, 1 the guest) as the page
# holds it: its generation (a new one for every connection the page makes),
# its ICE state and the local end of the pair in use.
FACTS = """(async () => {
  var p = MurgolaxRtc.peers[SLOT];
  if (!p) return {generation: 0};
  var facts = {generation: p.generation, ice: p.pc.iceConnectionState, local: ''};
  var byId = {}, pair = null;
  (await %s(p.pc)).forEach(e => {
    byId[e.id] = e;
    if (e.type === 'transport' && e.selectedCandidatePairId) pair = e.selectedCandidatePairId;
  });
  var local = pair && byId[pair] ? byId[byId[pair].localCandidateId] : null;
  if (local) facts.local = local.candidateType + ' ' + (local.address || local.ip);
  return facts;
})()""".replace("%s", STATS)


def facts(page, slot):
    return page.evaluate_async(FACTS.replace("SLOT", str(slot)))


def join(args, pages):
    """The guest (and the spectator) join the host's room by its link."""
    host, guest = pages[0], pages[1]
    started = time.monotonic()
    link = online_checks.open_room(host, args.lobby_url)
    guest.navigate(link)
    checks = [online_checks.connected(guest), online_checks.connected(host)]
    if checks[0] != checks[1] or checks[0].startswith(("failed", "no connection")):
        return "check values: guest %s, host %s" % tuple(checks)
    print("from hosting to both players' check values: %.2f s" % (time.monotonic() - started))
    if args.spectator_ns:
        pages[2].navigate(link.replace("#join=", "#spectate="))
        seen = online_checks.connected(pages[2])
        if seen.startswith(("failed", "no connection")):
            return "the spectator: %s" % seen
    for page, name in zip(pages, ("host", "guest", "spectator")):
        problem = shown_path(page, name, args.path)
        if problem:
            return problem
    return None


# What the player reads about the connection: the path, then the round trip.
SHOWN = {"direct": r"^Direct, round trip \d+ ms$",
         "relayed": r"^Relayed through the lobby's TURN server, round trip \d+ ms$"}
SHOWN["either"] = "(%s)|(%s)" % (SHOWN["direct"], SHOWN["relayed"])


def shown_path(page, name, want):
    """None when `page` shows the player the path `want` ("direct",
    "relayed" or "either") and a round trip, or what it shows instead."""
    try:
        page.wait_for("(function () { var e = document.getElementById('online-path');"
                      " return e.checkVisibility() && new RegExp(%r).test(e.innerText); })()"
                      % SHOWN[want], 20)
        return None
    except TimeoutError:
        return "the %s's page shows %r as its path, not %s with a round trip" % (
            name, page.evaluate("(function () { var e = document.getElementById('online-path');"
                                " return (e.checkVisibility() ? '' : 'hidden: ') + e.innerText;"
                                " })()"), want)


def wait_held(page, within):
    """Waits until the page's game makes no more reads for half a second;
    how many it made, or None when it did not hold `within` seconds."""
    end = time.monotonic() + within
    count = page.evaluate("murgolaxMetrics.reads.length")
    while time.monotonic() < end:
        time.sleep(0.5)
        now = page.evaluate("murgolaxMetrics.reads.length")
        if now == count:
            return count
        count = now
    return None


def interrupt(args, host, guest):
    """Cuts the guest's line for 10 s or moves its address, mid-battle; None
    once the guest's page is on a new connection of its own (ICE gathered
    anew, from its new address) and the match goes on, or what did not
    happen."""
    before = facts(guest, 0)
    host_before = facts(host, 1)
    subprocess.run(args.cut or args.move, shell=True, check=True)
    if args.cut:
        # The game holds once the link is found lost (2 s of silence; keys
        # typed meanwhile go nowhere, as in the window) ...
        if wait_held(host, 15) is None:
            return "the game did not hold while the line was cut"
        time.sleep(DROP_SECONDS)  # the drop this case is about
        subprocess.run(args.mend, shell=True, check=True)
    since = time.monotonic()
    # ... and goes on once the guest is back on a new connection, within the
    # 30 s a lost link has to come back in.
    end = since + 30
    while True:
        after = facts(guest, 0)
        if after["generation"] > before["generation"] and after["ice"] == "connected":
            break
        if time.monotonic() > end:
            return "the guest's page made no new connection after the %s: %s, then %s" % (
                "drop" if args.cut else "move", before, after)
        time.sleep(0.05)
    reads = host.evaluate("murgolaxMetrics.reads.length")
    host.wait_for("murgolaxMetrics.reads.length > %d" % (reads + 30), 30)
    # The host took the guest's new offer as a new connection of its own.
    host_after = facts(host, 1)
    if host_after["generation"] <= host_before["generation"]:
        return "the host's page plays on the guest's old connection: %s, then %s" % (
            host_before, host_after)
    print("connection %d, then %d (%s), playing again %.1f s after the %s" % (
        before["generation"], after["generation"], after["local"], time.monotonic() - since,
        "line was mended" if args.cut else "address moved"))
    return None


def match(args, pages):
    # (A spectator's page makes no reads: it shows the host's pictures.)
    host, guest = players = pages[:2]
    for key in online_checks.HOST_KEYS_1:
        online_checks.type_and_wait(host, players, key)
    for key in online_checks.GUEST_KEYS[:2]:
        online_checks.type_and_wait(guest, players, key)
    if args.cut or args.move:
        problem = interrupt(args, host, guest)
        if problem:
            return problem
    for key in online_checks.GUEST_KEYS[2:]:
        online_checks.type_and_wait(guest, players, key)
    for key in online_checks.HOST_KEYS_2[:-1]:
        online_checks.type_and_wait(host, players, key)
    online_checks.input_checks.tap_key(host, online_checks.HOST_KEYS_2[-1])
    return online_checks.same_ends(pages, args.replay)


def type_code(page, code):
    """Types `code` into the page's panel as a player does: a click in the
    field, the text, Enter."""
    page.evaluate("document.getElementById('online-code').scrollIntoView()")
    x, y = online_checks.input_checks.centre(page, "#online-code")
    for kind in ("mousePressed", "mouseReleased"):
        page.page("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
    page.page("Input.insertText", text=code)
    online_checks.input_checks.tap_key(page, "Enter")
    # The page reloads itself with the room in its address.
    page.wait_for("location.hash.startsWith('#join=') && document.readyState === 'complete' &&"
                  " !!document.getElementById('online-check')", 20)


def wait_line(path, text, within):
    """The first line of file `path` holding `text`, once one does; None
    when none does within `within` seconds."""
    end = time.monotonic() + within
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    if text in line:
                        return line
        time.sleep(0.05)
    return None


LEFT = "The other player has left the game."


def desktop_left(args, guest):
    """The desktop host leaves mid-battle: the page's game stops and its
    panel tells the player why, at once (a player who leaves says so; only
    a lost line is waited for)."""
    if wait_line(args.desktop_out, "screen-reads=", 30) is None:
        return "the desktop did not leave (%s)" % args.desktop_out
    left = time.monotonic()
    try:
        said = guest.wait_for("document.getElementById('online-status').dataset.ended", 10)
    except TimeoutError:
        return "the page did not say the match ended; it says %r" % guest.evaluate(
            "document.getElementById('online-status').innerText")
    shown = guest.evaluate("(function () { var e = document.getElementById('online-status');"
                           " return e.checkVisibility() ? e.innerText : ''; })()")
    if said != LEFT or shown != LEFT:
        return "the page says %r (shows %r), not %r" % (said, shown, LEFT)
    print("the page said %r %.1f s after the desktop left" % (said, time.monotonic() - left))
    return None


def follow_desktop(args, guest):
    """The page joins a desktop's room by its typed code and follows its match."""
    guest.navigate(args.lobby_url + "index.html")
    guest.wait_for("!!document.getElementById('online-code')", 20)
    type_code(guest, args.desktop_code.lower())
    seen = online_checks.connected(guest)
    if seen.startswith(("failed", "no connection")):
        return "the page and the desktop: %s" % seen
    if args.desktop_leaves:
        return desktop_left(args, guest)
    end = online_checks.finished(guest, 60)
    # Either path: the desktop's short match may end before ICE has moved
    # from a relayed pair that answered first to the direct one (the paths
    # themselves are the cases between pages).
    problem = shown_path(guest, "guest", "either")
    if problem:
        return problem
    reads = guest.evaluate("murgolaxMetrics.reads")
    # The desktop writes its reads, then says how many it made, as it ends.
    end_line = wait_line(args.desktop_out, "screen-reads=", 30)
    if end_line is None:
        return "the desktop did not end (%s)" % args.desktop_out
    with open(args.desktop_reads) as f:
        script = f.read()
    with tempfile.TemporaryDirectory() as work:
        expected = check_web.replay(args.replay, script, work)
    desktop_reads = int(end_line.split("screen-reads=")[1].split()[0])
    if not len(reads) == desktop_reads == expected[2]:
        return "the page made %d reads, the desktop %d, its replay %d" % (
            len(reads), desktop_reads, expected[2])
    return check_web.compare("program ended on the page", end, expected, reads=False)


def play(args):
    pages = []
    try:
        if args.desktop_code:
            pages.append(online_checks.online_page(args.guest_ns))
            problem = follow_desktop(args, pages[0])
        else:
            for namespace in [args.host_ns, args.guest_ns] + (
                    [args.spectator_ns] if args.spectator_ns else []):
                pages.append(online_checks.online_page(namespace))
            problem = join(args, pages) or match(args, pages)
        if not problem and not args.desktop_leaves:
            guest = pages[-1] if args.desktop_code else pages[1]
            print("%d reads alike on %s, the same last screen on %d; the guest's page shows: %s"
                  % (guest.evaluate("murgolaxMetrics.reads.length"),
                     "the desktop and the page" if args.desktop_code else "both players' pages",
                     len(pages) + (1 if args.desktop_code else 0),
                     guest.evaluate("document.getElementById('online-path').innerText")))
        return problem
    except TimeoutError:
        for name, page in zip(("guest",) if args.desktop_code else ("host", "guest", "spectator"),
                          pages):
            print("the %s's page: %s" % (name, page.evaluate_async(DESCRIBE)))
        raise
    finally:
        for b in pages:
            b.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lobby-url", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--host-ns")
    parser.add_argument("--guest-ns", required=True)
    parser.add_argument("--spectator-ns")
    parser.add_argument("--path", default="direct", choices=("direct", "relayed"))
    parser.add_argument("--cut")
    parser.add_argument("--mend")
    parser.add_argument("--move")
    parser.add_argument("--desktop-code")
    parser.add_argument("--desktop-reads")
    parser.add_argument("--desktop-out")
    parser.add_argument("--desktop-leaves", action="store_true")
    args = parser.parse_args()
    if browser.find_browser() is None:
        print("skipped: no Chromium")
        return 77
    # Where it stands, should it ever be stuck past its own bounds (before
    # ctest's timeout takes everything away).
    faulthandler.dump_traceback_later(100, exit=True)
    problem = check_web.attempt(lambda: play(args))
    print(problem or "ok")
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())

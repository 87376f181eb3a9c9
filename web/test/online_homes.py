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
                  --desktop-code CODE --desktop-reads FILE

--cut and --mend (shell commands) cut the guest's home off for 10 s in the
middle of the battle and mend it; --move gives the guest's machine another
address there. With --desktop-code the host is a desktop program that opened
room CODE and plays a match on its own: the page types the code into its
panel, follows the match, and must end on the screen and the reads the
replay tool gives for the desktop's reads (FILE, once the desktop is done).
Exit status 0 when everything held, 1 otherwise.
"""

import argparse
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

# What a page's connections are doing, for a check that failed.
DESCRIBE = """(async () => {
  var out = [location.hash, document.getElementById('online-status').textContent,
             'reads ' + murgolaxMetrics.reads.length];
  for (var slot in MurgolaxRtc.peers) {
    var p = MurgolaxRtc.peers[slot];
    out.push('slot ' + slot + ': ' + p.pc.connectionState + ', channels ' +
             p.channels.map(c => c.readyState).join(' '));
    (await p.pc.getStats()).forEach(e => {
      if (e.type === 'candidate-pair' && e.nominated)
        out.push('  pair ' + e.state + ', sent ' + e.bytesSent + ', received ' + e.bytesReceived);
    });
  }
  return out.join('; ');
})()"""


def page_in(namespace):
    b = browser.Browser(args=online_checks.BROWSER_FLAGS,
                        prefix=["ip", "netns", "exec", namespace])
    b.open_page()
    b.page("Emulation.setFocusEmulationEnabled", enabled=True)
    return b


def join(args, pages):
    """The guest (and the spectator) join the host's room by its link."""
    host, guest = pages[0], pages[1]
    started = time.monotonic()
    link = online_checks.open_room(host, args.lobby_url)
    guest.navigate(link)
    checks = [online_checks.connected(guest), online_checks.connected(host)]
    if checks[0] != checks[1] or checks[0].startswith(("failed", "no connection")):
        return "check values: guest %s, host %s" % tuple(checks)
    print("from the link to the check value: %.2f s" % (time.monotonic() - started))
    if args.spectator_ns:
        pages[2].navigate(link.replace("#join=", "#spectate="))
        seen = online_checks.connected(pages[2])
        if seen.startswith(("failed", "no connection")):
            return "the spectator: %s" % seen
    for page, name in ((guest, "guest"), (host, "host")):
        path = page.wait_for("document.getElementById('online-path').dataset.path", 20)
        if path != args.path:
            return "the %s's path is %s, not %s" % (name, path, args.path)
    return None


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


def match(args, pages):
    host, guest = pages[0], pages[1]
    for key in online_checks.HOST_KEYS_1:
        online_checks.type_and_wait(host, pages, key)
    for key in online_checks.GUEST_KEYS[:2]:
        online_checks.type_and_wait(guest, pages, key)
    if args.cut or args.move:
        subprocess.run(args.cut or args.move, shell=True, check=True)
        # The game holds once the link is found lost (2 s of silence; keys
        # typed meanwhile go nowhere, as in the window) ...
        held = wait_held(host, 10 if args.cut else 4)
        if held is None and args.cut:
            return "the game did not hold while the line was cut"
        if args.cut:
            time.sleep(DROP_SECONDS)  # the drop this case is about
            subprocess.run(args.mend, shell=True, check=True)
        mended = time.monotonic()
        # ... and goes on once the guest is back, within the 30 s a lost
        # link has to come back in. (A move the connection itself follows
        # does not hold the game at all.)
        if held is not None:
            host.wait_for("murgolaxMetrics.reads.length > %d" % (held + 30), 35)
        print("%s, playing again %.1f s after the line was mended or the address moved" % (
            "held" if held is not None else "not held", time.monotonic() - mended))
    for key in online_checks.GUEST_KEYS[2:]:
        online_checks.type_and_wait(guest, pages, key)
    for key in online_checks.HOST_KEYS_2[:-1]:
        online_checks.type_and_wait(host, pages, key)
    online_checks.input_checks.tap_key(host, online_checks.HOST_KEYS_2[-1])
    return online_checks.same_ends(pages, args.replay)


def follow_desktop(args, guest):
    """The page joins a desktop's room by its typed code and follows its match."""
    guest.navigate(args.lobby_url + "index.html")
    guest.wait_for("!!document.getElementById('online-code')", 20)
    guest.evaluate("document.getElementById('online-code').value = %r;"
                   " document.getElementById('online-join').click()" % args.desktop_code.lower())
    seen = online_checks.connected(guest)
    if seen.startswith(("failed", "no connection")):
        return "the page and the desktop: %s" % seen
    end = online_checks.finished(guest, 120)
    print("DEBUG", guest.evaluate("document.getElementById('online-status').textContent + ' ' + murgolaxMetrics.reads.length"))
    reads = guest.evaluate("murgolaxMetrics.reads")
    for _ in range(100):  # the desktop writes its reads as it ends
        if os.path.exists(args.desktop_reads) and os.path.getsize(args.desktop_reads):
            break
        time.sleep(0.1)
    with open(args.desktop_reads) as f:
        script = f.read()
    with tempfile.TemporaryDirectory() as work:
        expected = check_web.replay(args.replay, script, work)
    if len(reads) != expected[2]:
        return "the page made %d reads, the desktop's replay %d" % (len(reads), expected[2])
    return check_web.compare("program ended on the page", end, expected, reads=False)


def play(args):
    pages = []
    try:
        if args.desktop_code:
            pages.append(page_in(args.guest_ns))
            return follow_desktop(args, pages[0])
        for namespace in [args.host_ns, args.guest_ns] + (
                [args.spectator_ns] if args.spectator_ns else []):
            pages.append(page_in(namespace))
        return join(args, pages) or match(args, pages)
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
    args = parser.parse_args()
    if browser.find_browser() is None:
        print("skipped: no Chromium")
        return 77
    problem = check_web.attempt(lambda: play(args))
    print(problem or "ok")
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The page's online figures, in headless Chromium through a real lobby on
loopback (make measure-web-online):

  join         from the guest opening the host's link to its first picture
               of the match (the guest page's own clock, from its navigation;
               median of 5 rooms)
  key          from a key typed on the guest's page to the first picture
               that shows what it did there, beside the round trip the
               connection measures (getStats) and a frame period (median of
               20 keys, a battle, the bottom tank moving)
  CPU          of each player's renderer while an online battle idles

  measure_online.py --page build-web/index.html --lobby build/lobby/murgolax-lobby
                    [--seconds 10]
"""

import contextlib
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_checks  # noqa: E402
import measure_web  # noqa: E402
import online_checks  # noqa: E402


@contextlib.contextmanager
def room(lobby, battle=False):
    """A host's page and a guest's in one room, closed after; with `battle`,
    connected and in a battle the host started."""
    host = online_checks.online_page()
    try:
        guest = online_checks.online_page()
        try:
            guest.navigate(online_checks.open_room(host, lobby.url))
            if battle:
                online_checks.connected(guest)
                online_checks.type_and_wait(host, [host, guest], "p")
            yield host, guest
        finally:
            guest.close()
    finally:
        host.close()


def join_time(lobby):
    with room(lobby) as (host, guest):
        # The match's first picture on the guest's page, on its own clock
        # (performance.now() counts from the navigation).
        return guest.wait_for(
            "murgolaxMetrics.onlineStart !== undefined && murgolaxMetrics.presents.filter("
            "p => p[0] >= murgolaxMetrics.onlineStart).map(p => p[0])[0]", 30) / 1000


def key_to_pixel(lobby, count=20):
    with room(lobby, battle=True) as (host, guest):
        time.sleep(1)  # the battle drawn
        times = []
        for i in range(count):
            key = "4" if i % 2 == 0 else "6"
            before = guest.evaluate("[performance.now(), murgolaxMetrics.presents.length]")
            online_checks.type_and_wait(guest, [guest], key)
            read = guest.evaluate("murgolaxMetrics.keys.filter(k => k[1] === %d).pop()[0]"
                                  % ord(key))
            # The first picture after the read that took the key.
            shown = guest.wait_for(
                "murgolaxMetrics.presents.slice(%d).map(p => p[0]).filter(t => t >= %f)[0]"
                % (before[1], read), 5)
            times.append(shown - before[0])
            time.sleep(0.2)
        rtt = guest.evaluate("Number(document.getElementById('online-path').dataset.rtt)")
        period = guest.evaluate("MurgolaxWeb.framePeriod")
        return statistics.median(times), rtt, period


def idle_cpu(lobby, seconds):
    with room(lobby, battle=True) as (host, guest):
        time.sleep(2)
        return {name: measure_web.cpu_share(b, seconds)
                for name, b in (("host", host), ("guest", guest))}


def main():
    parser = online_checks.online_arguments(__doc__)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    lobby = online_checks.Lobby(args.lobby, os.path.dirname(os.path.abspath(args.page)))
    try:
        joins = [join_time(lobby) for _ in range(5)]
        print("join      link to the guest's first picture of the match: median %.2f s "
              "(%s)" % (statistics.median(joins), ", ".join("%.2f" % j for j in joins)))
        delay, rtt, period = key_to_pixel(lobby)
        print("key       guest key to pixel: median %.1f ms (round trip %d ms, frame %.1f ms)"
              % (delay, rtt, period))
        for name, (renderer, whole) in idle_cpu(lobby, args.seconds).items():
            print("cpu       online battle, idle, the %s's page: renderer %.1f %%, whole %.1f %%"
                  % (name, 100 * renderer, 100 * whole))
    finally:
        lobby.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

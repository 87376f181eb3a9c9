#!/usr/bin/env python3
"""The page's online figures, in headless Chromium through a real lobby on
loopback (make measure-web-online), or across the namespace homes of
bench/page_homes_figures.sh (a lobby it started, each page in a home):

  join         from the guest opening the host's link to its first picture
               of the match (the guest page's own clock, from its navigation;
               median of 5 rooms)
  key          from a key typed on the guest's page to the first picture
               that shows what it did there, beside the round trip the
               connection measures (getStats) and a frame period (median of
               20 keys, a battle, the bottom tank moving)
  cpu          of each player's renderer while an online battle idles

  measure_online.py --page build-web/index.html --lobby build/lobby/murgolax-lobby
                    [--seconds 10] [--only join,key,cpu]
  measure_online.py --lobby-url URL --host-ns NS --guest-ns NS [--seconds 10]
                    [--only join,key,cpu]
"""

import argparse
import contextlib
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import input_checks  # noqa: E402
import measure_web  # noqa: E402
import online_checks  # noqa: E402


# The network namespaces of the host's and the guest's pages (None: this
# machine's own).
NAMESPACES = [None, None]


@contextlib.contextmanager
def room(lobby, battle=False):
    """A host's page and a guest's in one room, closed after; with `battle`,
    connected and in a battle the host started."""
    host = online_checks.online_page(NAMESPACES[0])
    try:
        guest = online_checks.online_page(NAMESPACES[1])
        try:
            guest.navigate(online_checks.open_room(host, lobby.url))
            if battle:
                # The match begins on both pages (the host's key before
                # that would go nowhere).
                for b in (host, guest):
                    b.wait_for("document.getElementById('online-status').dataset.started", 30)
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
        path = guest.evaluate("document.getElementById('online-path').dataset.path")
        return statistics.median(times), max(times), rtt, period, path


def idle_cpu(lobby, seconds):
    with room(lobby, battle=True) as (host, guest):
        time.sleep(2)
        return {name: measure_web.cpu_share(b, seconds)
                for name, b in (("host", host), ("guest", guest))}


def main():
    parser = online_checks.online_arguments(__doc__, required=False)
    parser.add_argument("--lobby-url")
    parser.add_argument("--host-ns")
    parser.add_argument("--guest-ns")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--only", default="join,key,cpu")
    args = parser.parse_args()
    only = args.only.split(",")
    if args.lobby_url:
        NAMESPACES[:] = [args.host_ns, args.guest_ns]
        lobby = argparse.Namespace(url=args.lobby_url, close=lambda: None)
    elif args.page and args.lobby:
        lobby = online_checks.Lobby(args.lobby, os.path.dirname(os.path.abspath(args.page)))
    else:
        parser.error("--page and --lobby, or --lobby-url")
    try:
        if "join" in only:
            joins = [join_time(lobby) for _ in range(5)]
            print("join      link to the guest's first picture of the match: median %.2f s "
                  "(%s)" % (statistics.median(joins), ", ".join("%.2f" % j for j in joins)))
        if "key" in only:
            delay, most, rtt, period, path = key_to_pixel(lobby)
            print("key       guest key to pixel: median %.1f ms, max %.1f ms (%s, round trip %d ms,"
                  " frame %.1f ms)" % (delay, most, path, rtt, period))
        if "cpu" in only:
            for name, (renderer, whole) in idle_cpu(lobby, args.seconds).items():
                print("cpu       online battle, idle, the %s's page: renderer %.1f %%, whole %.1f %%"
                      % (name, 100 * renderer, 100 * whole))
    finally:
        lobby.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

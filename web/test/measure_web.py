#!/usr/bin/env python3
"""The browser build's figures, in headless Chromium (make measure-web):

  download     the page's three files, gzip -9 compressed, as a server sends them
  load         from navigation to the title menu on the canvas (median of 5)
  title cycle  the animation's period: from one cycle's first beam picture
               to the next one's (mean over the cycles seen; target 1.005 s)
  CPU          of the renderer process while the title menu runs and while
               a battle idles (target below 5 % of a core)

  measure_web.py --page build-web/index.html [--seconds 10]
"""

import argparse
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402


def download_size(directory):
    sizes = {}
    for name in ("index.html", "page.js", "murgolax.js"):
        with open(os.path.join(directory, name), "rb") as f:
            data = f.read()
        sizes[name] = (len(data), len(gzip.compress(data, 9)))
    return sizes


def load_time(b, url):
    b.navigate("about:blank")
    b.navigate(url)
    return b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0 && "
                      "murgolaxMetrics.firstPresent", 30)


def cycle_lengths(b, seconds):
    """Times between the pictures that start a cycle: the left beam box
    (colour 4 at (240, 285)) appearing."""
    time.sleep(seconds)
    presents = b.evaluate("murgolaxMetrics.presents")
    starts = [t for (t, c), (_, before) in zip(presents[1:], presents) if c == 4 and before != 4]
    return [(b2 - a) / 1000 for a, b2 in zip(starts, starts[1:])]


def cpu_share(b, seconds):
    """Shares of one core the renderer and all the browser's processes used
    over `seconds`."""
    groups = (b.renderer_pids(), b.process_ids())

    def used():
        total = []
        for pids in groups:
            seconds_used = 0.0
            for pid in pids:
                try:
                    seconds_used += browser.cpu_seconds(pid)
                except OSError:
                    pass  # a helper process that has gone
            total.append(seconds_used)
        return total

    before = used()
    start = time.monotonic()
    time.sleep(seconds)
    after = used()
    elapsed = time.monotonic() - start
    return [(a - b0) / elapsed for a, b0 in zip(after, before)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    page = os.path.abspath(args.page)
    url = "file://" + page

    sizes = download_size(os.path.dirname(page))
    for name, (raw, packed) in sizes.items():
        print("download  %-12s %7d bytes, %6d gzip -9" % (name, raw, packed))
    print("download  total        %7d bytes, %6d gzip -9" % (
        sum(r for r, _ in sizes.values()), sum(p for _, p in sizes.values())))

    with browser.Browser(1024, 768) as b:
        b.open_page()
        loads = [load_time(b, url) for _ in range(5)]
        print("load      to the title menu: median %.0f ms (%s)" % (
            statistics.median(loads), ", ".join("%.0f" % t for t in loads)))

        cycles = cycle_lengths(b, args.seconds)
        if cycles:
            mean = statistics.mean(cycles)
            print("title     cycle %.4f s mean over %d cycles (%.1f %% from 1.005 s; %s)" % (
                mean, len(cycles), (mean - 1.005) / 1.005 * 100,
                ", ".join("%.3f" % c for c in cycles)))
        print("cpu       title menu:   renderer %.1f %%, whole browser %.1f %% of a core" % tuple(
            100 * x for x in cpu_share(b, args.seconds)))

        # Into a battle by the page's keyboard, then nothing typed.
        for kind in ("keydown", "keyup"):
            b.evaluate("document.getElementById('screen').dispatchEvent(new KeyboardEvent("
                       "'%s', {key: 'p', code: 'KeyP', bubbles: true}))" % kind)
        time.sleep(3)
        print("cpu       idle battle:  renderer %.1f %%, whole browser %.1f %% of a core" % tuple(
            100 * x for x in cpu_share(b, args.seconds)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

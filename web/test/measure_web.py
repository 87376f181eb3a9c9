#!/usr/bin/env python3
"""The browser build's figures, in headless Chromium (make measure-web):

  download     the page's files, raw and gzip -9 compressed, as a server
               sends them
  load         from navigation to the title menu on the canvas (median of 5)
  title cycle  the animation's period: from one cycle's first beam picture
               to the next one's (mean over the cycles seen; target 1.005 s)
  CPU          of the renderer process and of the whole browser, while the
               title menu runs and while a battle idles, at each viewport
               (CSS size at a device pixel ratio), and at 1024x768 with two
               gamepads connected (fake ones, as the Gamepad API gives them;
               goal: renderer at most 2 % at the title, 1 % in the battle)
  touch        from a touch on player 1's right control to the first picture
               on the canvas that shows its move (the page's own clock, both
               ends in the renderer; 20 touches)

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
import input_checks  # noqa: E402
import page_checks  # noqa: E402

# Viewports: CSS width, height and device pixel ratio.
VIEWPORTS = [(1024, 768, 1), (1280, 720, 1), (1920, 1080, 2), (3840, 2160, 1), (3840, 2160, 2)]


def download_size(directory):
    sizes = {}
    for name in page_checks.PAGE_FILES:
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


def cpu_at(url, width, height, ratio, seconds, pads=0):
    """CPU at the title menu and in an idle battle at one viewport, with
    `pads` gamepads connected."""
    with browser.Browser(width, height) as b:
        b.open_page()
        b.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
               deviceScaleFactor=ratio, mobile=False)
        if pads:
            b.page("Page.addScriptToEvaluateOnNewDocument", source=input_checks.FAKE_PADS)
        b.navigate(url)
        b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)
        for index in range(pads):
            b.evaluate("murgolaxPlugPad(%d)" % index)
        time.sleep(3)
        size = b.evaluate("document.querySelector('#screen').dataset.canvas")
        title = cpu_share(b, seconds)
        for kind in ("keyDown", "keyUp"):
            input_checks.key(b, kind, "p")
        time.sleep(3)
        battle = cpu_share(b, seconds)
    return size, title, battle


def touch_latency(url, count=20):
    """Touch to the picture showing its move, in ms."""
    with browser.Browser(1024, 768) as b:
        b.open_page()
        b.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.page("Emulation.setDeviceMetricsOverride", width=1024, height=768, deviceScaleFactor=1,
               mobile=True)
        b.navigate(url)
        b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)
        input_checks.tap(b, "#pad2 [data-key=P]")
        input_checks.wait_reads(b, "p", 1)
        time.sleep(1.5)
        latencies = []
        for i in range(count):
            side = "right" if (i // 5) % 2 == 0 else "left"  # stays between the edges
            before = b.evaluate("murgolaxMetrics.presents.length")
            input_checks.tap(b, "#pad1 [data-key=%s]" % side)
            b.wait_for("murgolaxMetrics.presents.length > %d" % before, 5)
            latencies.append(b.evaluate(
                "(() => { const t = murgolaxMetrics.touches[murgolaxMetrics.touches.length - 1];"
                " const p = murgolaxMetrics.presents.find(p => p[0] >= t); return p[0] - t; })()"))
            time.sleep(0.15)
        return latencies


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    page = os.path.abspath(args.page)
    url = "file://" + page

    sizes = download_size(os.path.dirname(page))
    for name, (raw, packed) in sizes.items():
        print("download  %-20s %7d bytes, %6d gzip -9" % (name, raw, packed))
    print("download  total                %7d bytes, %6d gzip -9" % (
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

    for width, height, ratio in VIEWPORTS:
        size, title, battle = cpu_at(url, width, height, ratio, args.seconds)
        print("cpu       %4dx%-4d at %dx (canvas %s): title renderer %.1f %%, whole %.1f %%; "
              "idle battle renderer %.1f %%, whole %.1f %%" % (
                  width, height, ratio, size, 100 * title[0], 100 * title[1], 100 * battle[0],
                  100 * battle[1]))
    size, title, battle = cpu_at(url, 1024, 768, 1, args.seconds, pads=2)
    print("cpu       1024x768  at 1x, two gamepads: title renderer %.1f %%, whole %.1f %%; "
          "idle battle renderer %.1f %%, whole %.1f %%" % (
              100 * title[0], 100 * title[1], 100 * battle[0], 100 * battle[1]))

    latencies = touch_latency(url)
    print("touch     to the picture of its move: median %.1f ms, max %.1f ms over %d touches" % (
        statistics.median(latencies), max(latencies), len(latencies)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

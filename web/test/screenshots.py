#!/usr/bin/env python3
"""The pictures of the page in README.md and docs/browser.md, taken in
headless Chromium:

  web-1024x768.png  a desktop window of 1024x768 at the title menu: the
                    picture, who plays, the keys, all without scrolling
  web-1366x768.png  a desktop window of 1366x768 in a battle
  web-390x844.png   a phone held upright (touch) in a battle, each player's
                    controls on their own edge
  web-844x390.png   the phone held sideways, each player's controls at their
                    own side of the picture
  web-tablet.png    a tablet (1024x768, landscape, touch) in a battle, with
                    both players' controls on their edges
  web-sharp.png     the title text at 1024x768, left as a plain smooth
                    scaling of the 640x350 picture shows it, right as the
                    page shows it (whole multiples, then smoothed down)

  screenshots.py --page build-web/index.html --replay build/app/murgolax-replay --out docs/
"""

import argparse
import base64
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The PNG module is the page build's own (web/png.py).
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import browser  # noqa: E402
import input_checks  # noqa: E402
import png  # noqa: E402


def write_rgb_png(path, width, height, pixel):
    with open(path + ".tmp", "wb") as f:
        f.write(png.encode(width, height, pixel))
    os.replace(path + ".tmp", path)


def capture(b, path, small=False):
    """The page's screenshot as a PNG file; `small`: in 256 colours."""
    data = base64.b64decode(b.page("Page.captureScreenshot", format="png")["data"])
    if small:
        with open(path + ".rgb", "wb") as f:
            f.write(data)
        width, height, pixel = png.read_rgb(path + ".rgb")
        os.remove(path + ".rgb")
        data = png.encode_indexed(width, height, pixel)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def box_of(b, selector):
    return b.evaluate("(() => { const r = document.querySelector(%r).getBoundingClientRect(); "
                      "return [r.left, r.top, r.width, r.height]; })()" % selector)


# Name, CSS width and height, touch, in a battle (else the title menu).
SIZES = [
    ("web-1024x768.png", 1024, 768, False, False),
    ("web-1366x768.png", 1366, 768, False, True),
    ("web-390x844.png", 390, 844, True, True),
    ("web-844x390.png", 844, 390, True, True),
    ("web-tablet.png", 1024, 768, True, True),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    url = "file://" + os.path.abspath(args.page)
    with tempfile.TemporaryDirectory() as work:
        for name, width, height, touch, battle in SIZES:
            with browser.Browser(width, height) as b:
                b.open_page()
                if touch:
                    b.page("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
                b.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                       deviceScaleFactor=1, mobile=touch)
                b.navigate(url)
                b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)
                if battle and touch:
                    # The menu keys show from the game's first key read on.
                    b.wait_for("!document.querySelector('#pad2 [data-key=P]').hidden", 10)
                    input_checks.tap(b, "#pad2 [data-key=P]")
                elif battle:
                    b.page("Emulation.setFocusEmulationEnabled", enabled=True)
                    input_checks.tap_key(b, "p")
                if battle:
                    input_checks.wait_reads(b, "p", 1)
                    b.wait_for("!document.querySelector('#pad2 [data-key=Q]').hidden" if touch
                               else "murgolaxMetrics.presents.length > 3", 10)
                time.sleep(1.5)  # the title menu's text drawn, or the field
                capture(b, os.path.join(args.out, name), small=True)

        # The title menu as the page shows it, and the same picture as a
        # plain smooth scaling shows it in a box of the same size.
        title = os.path.join(work, "title.png")
        os.system("%s --keys '' --png %s >/dev/null" % (args.replay, title))
        shots = []
        with browser.Browser(1024, 768) as b:
            b.open_page()
            b.navigate(url)
            b.wait_for("window.murgolaxMetrics && murgolaxMetrics.firstPresent > 0", 30)
            time.sleep(2.5)
            box = box_of(b, "#screen")
            sharp = os.path.join(work, "sharp.png")
            capture(b, sharp)
            plain = os.path.join(work, "plain.html")
            with open(plain, "w") as f:
                f.write("<body style='margin:0;background:#000'><img src='title.png' "
                        "style='position:absolute;left:%fpx;top:%fpx;width:%fpx;height:%fpx'>"
                        % tuple(box))
            b.navigate("file://" + plain)
            time.sleep(1)
            soft = os.path.join(work, "soft.png")
            capture(b, soft)
        left, top, width, height = box
        # The picture's rows 14 to 84, columns 180 to 460: the title line
        # and the menu's first words.
        x0, y0 = int(left + 180 * width / 640), int(top + 14 * height / 350)
        x1, y1 = int(left + 460 * width / 640), int(top + 84 * height / 350)
        w, h = x1 - x0, y1 - y0
        _, _, soft_pixel = png.read_rgb(soft)
        _, _, sharp_pixel = png.read_rgb(sharp)
        gap = 8

        def pixel(x, y):
            if x < w:
                return soft_pixel(x0 + x, y0 + y)
            if x < w + gap:
                return (255, 255, 255)
            return sharp_pixel(x0 + x - w - gap, y0 + y)

        write_rgb_png(os.path.join(args.out, "web-sharp.png"), 2 * w + gap, h, pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main())

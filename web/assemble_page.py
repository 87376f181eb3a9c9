#!/usr/bin/env python3
"""Puts the page together in the build directory, after the program is
linked: the icons (the game's own tank, as printed by murgolax-tank.js),
the page with its icon inline, the web app manifest, and the service worker
whose cache is named after everything it caches (the controls table that
murgolax-controls-table.js printed there too), so that a new build replaces
the cached one.

  assemble_page.py --tank TANK.txt --source web/ --out build-web/
"""

import argparse
import base64
import hashlib
import json
import os

import png

# The files the page is made of, all cached by the service worker.
PAGE_FILES = ["index.html", "page.js", "controls_table.js", "controls.js", "keys.js",
              "online.js", "qrcode.js", "sha256.js", "murgolax.js", "manifest.webmanifest",
              "icon-192.png", "icon-512.png", "icon-180.png"]


def read_tank(path):
    with open(path) as f:
        lines = f.read().split("\n")
    width, height = (int(v) for v in lines[0].split())
    rows = [line.split() for line in lines[1:1 + height]]
    if len(rows) != height or any(len(r) != width for r in rows):
        raise SystemExit("assemble_page: %s is not a %dx%d tank" % (path, width, height))
    return [[None if p == "-" else int(p, 16) for p in row] for row in rows]


def icon(tank, size, background=None):
    """RGBA rows of a size x size icon: the tank scaled by the largest whole
    factor that fits, centred; transparent around it unless a background."""
    height, width = len(tank), len(tank[0])
    scale = max(1, size // max(width, height))
    left = (size - width * scale) // 2
    top = (size - height * scale) // 2
    fill = (0, 0, 0, 0) if background is None else (*background, 255)
    rows = [[fill] * size for _ in range(size)]
    for j in range(height * scale):
        for i in range(width * scale):
            rgb = tank[j // scale][i // scale]
            if rgb is not None:
                rows[top + j][left + i] = (rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255)
    return rows


def png_of(rows):
    return png.encode(len(rows[0]), len(rows), lambda x, y: rows[y][x], alpha=True)


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tank", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--qrcode", required=True,
                        help="the QR code encoder (Debian's node-qrcode-generator)")
    parser.add_argument("--sha256", required=True, help="SHA-256 (Debian's libjs-cryptojs)")
    args = parser.parse_args()
    tank = read_tank(args.tank)

    write(os.path.join(args.out, "icon-192.png"), png_of(icon(tank, 192)))
    write(os.path.join(args.out, "icon-512.png"), png_of(icon(tank, 512)))
    # Home screens that draw no transparency get the tank on the game's black.
    write(os.path.join(args.out, "icon-180.png"), png_of(icon(tank, 180, (0, 0, 0))))
    favicon = "data:image/png;base64," + base64.b64encode(png_of(icon(tank, 48))).decode()

    for name in ("page.js", "controls.js", "keys.js", "online.js"):
        with open(os.path.join(args.source, name), "rb") as f:
            write(os.path.join(args.out, name), f.read())
    for path, name in ((args.qrcode, "qrcode.js"), (args.sha256, "sha256.js")):
        with open(path, "rb") as f:
            write(os.path.join(args.out, name), f.read())
    with open(os.path.join(args.source, "index.html")) as f:
        page = f.read()
    write(os.path.join(args.out, "index.html"), page.replace("@FAVICON@", favicon).encode())
    manifest = {
        "name": "MURGOLAX",
        "short_name": "MURGOLAX",
        "description": "A tank duel for two players on one screen.",
        "start_url": "./index.html",
        "scope": "./",
        "display": "standalone",
        # Either way up: held sideways a phone puts each player's keys at
        # their own side of the picture, upright above and below it.
        "orientation": "any",
        "background_color": "#000000",
        "theme_color": "#000000",
        "icons": [
            {"src": "icon-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
        ],
    }
    write(os.path.join(args.out, "manifest.webmanifest"),
          (json.dumps(manifest, indent=2) + "\n").encode())

    # The cache's name changes whenever any file it holds does.
    digest = hashlib.sha256()
    for name in PAGE_FILES:
        with open(os.path.join(args.out, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(args.source, "sw.js")) as f:
        worker = f.read()
    worker = worker.replace("@CACHE_VERSION@", digest.hexdigest()[:16])
    worker = worker.replace("@PAGE_FILES@", json.dumps(["./"] + PAGE_FILES))
    write(os.path.join(args.out, "sw.js"), worker.encode())


if __name__ == "__main__":
    main()

"""PNG files with the standard library only. Writes the page's icons and
the README's pictures of the page (8-bit RGB or RGBA, or indexed); reads what the
browser checks need: murgolax-replay's palette images (colour numbers and
their palette) and the browser's RGB screenshots."""

import struct
import zlib


def encode(width, height, pixel, alpha=False):
    """The PNG file, as bytes, of the picture whose pixel(x, y) is (r, g, b),
    or (r, g, b, a) with alpha; unfiltered rows, compressed at zlib's best."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y))
                   for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def encode_indexed(width, height, pixel):
    """The PNG file, as bytes, of an RGB picture in at most 256 colours: the
    256 most common ones, each other colour shown as the nearest of them (a
    screenshot of the page, whose text's smoothing makes a few hundred
    colours more, in about a third of the bytes)."""
    counts = {}
    for y in range(height):
        for x in range(width):
            c = pixel(x, y)
            counts[c] = counts.get(c, 0) + 1
    palette = sorted(counts, key=lambda c: -counts[c])[:256]
    index = {c: i for i, c in enumerate(palette)}

    def nearest(c):
        if c not in index:
            index[c] = min(range(len(palette)), key=lambda i: sum(
                (a - b) ** 2 for a, b in zip(c, palette[i])))
        return index[c]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(nearest(pixel(x, y)) for x in range(width))
                   for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"PLTE", b"".join(bytes(c) for c in palette)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(data, height, stride, bpp):
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = data[at]
        row = bytearray(data[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                up_left = previous[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + _paeth(left, previous[i], up_left)) & 255
        elif kind != 0:
            raise ValueError("bad PNG filter %d" % kind)
        rows.append(row)
        previous = row
    return rows


def read(path):
    """Returns (width, height, colour_type, bit_depth, rows, palette):
    rows of raw unfiltered bytes; palette a list of (r, g, b) or None."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    at = 8
    header = None
    palette = None
    idat = b""
    while at < len(blob):
        length, kind = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if interlace:
        raise ValueError("%s: interlaced PNG" % path)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bits = channels * depth
    stride = (width * bits + 7) // 8
    rows = _unfilter(zlib.decompress(idat), height, stride, max(1, bits // 8))
    return width, height, colour_type, depth, rows, palette


def read_indexed(path):
    """A 4-bit palette PNG: (colour numbers row by row, palette as (r, g, b))."""
    width, height, colour_type, depth, rows, palette = read(path)
    if colour_type != 3 or depth != 4:
        raise ValueError("%s: not a 4-bit palette PNG" % path)
    pixels = bytearray()
    for row in rows:
        for byte in row[:(width + 1) // 2]:
            pixels.append(byte >> 4)
            pixels.append(byte & 15)
        if width % 2:
            pixels.pop()
    return pixels, palette


def read_rgb(path):
    """An 8-bit RGB or RGBA PNG: (width, height, pixel(x, y) -> (r, g, b))."""
    width, height, colour_type, depth, rows, _ = read(path)
    if depth != 8 or colour_type not in (2, 6):
        raise ValueError("%s: not an 8-bit RGB PNG" % path)
    step = 3 if colour_type == 2 else 4

    def pixel(x, y):
        row = rows[y]
        return tuple(row[x * step:x * step + 3])

    return width, height, pixel

#!/usr/bin/env python3
"""Writes the demo root's images: the network images under /etc/netview/
and the app symbols /apps/<app>.apb/symbol, as symbol bitmaps ("ZIMG",
32-bit width and height, then 32-bit pixels row by row, little-endian; a
pixel's top byte 0 is transparent, 0xFF a literal 0xRRGGBB colour, 1 the
theme's window-text colour).

Each picture is a few simple shapes tested at the pixel centres, so that
the tracked root holds only text and this tool.

Usage: tools/make_demo_images.py [--apps NAME,NAME...] ROOT

Without --apps the demo's apps get their symbols; with it, the apps named
(the end-to-end root's set).
"""
import os
import struct
import sys

CLEAR = 0x00000000
INK = 0x01000000  # theme role 1: window-text
WHITE = 0xFFFFFFFF

# Sizes that fit the bar's buffers: state and tile images 16 x 16 (1,036 of
# 1,100 bytes), marks 12 x 12 (588 of 640), app symbols 32 x 32 (4,108 of
# 4,108). An app symbol below 32 pixels is drawn in whole-pixel blocks, not
# resampled: the small ones are 16 x 16, 24 x 24 and 28 x 12.
STATE, MARK, SYMBOL, SMALL_SYMBOL = 16, 12, 32, 16


def lit(rgb):
    return 0xFF000000 | rgb


# ---- shapes: predicates on (x, y), the pixel centre ----

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def round_box(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def stroke(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    n2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / n2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s = [side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def picture(size, layers, height=None):
    """layers: (colour, [shapes]) painted in order, later ones on top; a
    square of side size, or size wide and height high."""
    width, height = size, size if height is None else height
    px = []
    for row in range(height):
        for col in range(width):
            x, y = col + 0.5, row + 0.5
            v = CLEAR
            for colour, shapes in layers:
                if any(s(x, y) for s in shapes):
                    v = colour
            px.append(v)
    return b"ZIMG" + struct.pack("<II", width, height) + struct.pack("<%dI" % len(px), *px)


# ---- network images ----

def globe():
    return [ring(8, 8, 5.6, 7.0), stroke(8, 1.5, 8, 14.5, 1.2), stroke(1.5, 8, 14.5, 8, 1.2)]


NETVIEW = {
    "state-nocarrier": picture(STATE, [(INK, [stroke(3, 3, 13, 13, 1.8), stroke(13, 3, 3, 13, 1.8)])]),
    "state-noip": picture(STATE, [(INK, [ring(8, 8, 5.6, 7.0), disc(8, 8, 2.2)])]),
    "state-noroute": picture(STATE, [(INK, [ring(8, 8, 5.6, 7.0), stroke(3, 13, 13, 3, 1.6)])]),
    "state-online": picture(STATE, [(INK, globe())]),
    "mark-filtered": picture(MARK, [(lit(0xE08A00), [triangle((1, 2), (11, 2), (6, 8)), box(5, 7, 7, 11)])]),
    "mark-faked": picture(MARK, [(lit(0x8A4FD0), [triangle((6, 0.5), (11.5, 6), (6, 11.5)),
                                                   triangle((6, 0.5), (0.5, 6), (6, 11.5))])]),
    "mark-none": picture(MARK, [(lit(0xD03030), [ring(6, 6, 3.6, 5.2), stroke(2.5, 9.5, 9.5, 2.5, 1.4)])]),
    "sys-faking": picture(MARK, [(lit(0x2F7FD0), [ring(6, 6, 2.4, 5.4)]), (lit(0x2F7FD0), [disc(6, 6, 1.0)])]),
    "tile-fake": picture(STATE, [(INK, [triangle((8, 1), (15, 8), (8, 15)), triangle((8, 1), (1, 8), (8, 15))])]),
    "tile-net": picture(STATE, [(INK, [ring(8, 8, 5.6, 7.0), disc(8, 8, 1.6), stroke(1.5, 8, 14.5, 8, 1.2)])]),
    "tile-hide": picture(STATE, [(INK, [ring(8, 8, 3.0, 4.4), stroke(2, 14, 14, 2, 1.4)])]),
    "tile-dark": picture(STATE, [(INK, [disc(8, 8, 6.5)]), (CLEAR, [disc(11, 5.5, 5.5)])]),
    "tile-power": picture(STATE, [(INK, [ring(8, 9, 4.6, 6.2), box(7.2, 1, 8.8, 8)])]),
    "tile-tile": picture(STATE, [(INK, [box(1, 1, 7, 7), box(9, 1, 15, 7), box(1, 9, 7, 15), box(9, 9, 15, 15)])]),
}


# ---- app symbols: a coloured plate with a white pictogram ----

def plate(rgb):
    return (lit(rgb), [round_box(1, 1, 31, 31, 7)])


SYMBOLS = {
    "launcher": [plate(0x3A6EA5), (WHITE, [ring(16, 16, 5, 8.5), disc(16, 16, 2.5)])],
    "files": [plate(0xD99A2B), (WHITE, [round_box(6, 9, 26, 25, 2), box(6, 7, 14, 10)])],
    "terminal": [plate(0x2E3436), (WHITE, [stroke(8, 10, 14, 16, 2.4), stroke(14, 16, 8, 22, 2.4),
                                           box(16, 21, 24, 23.5)])],
    "editor": [plate(0x4E9A06), (WHITE, [box(8, 8, 24, 10), box(8, 13, 20, 15), box(8, 18, 24, 20),
                                         box(8, 23, 17, 25)])],
    "browser": [plate(0x8F5902), (WHITE, [ring(16, 16, 8.5, 10.5), stroke(16, 6, 16, 26, 2),
                                          stroke(6, 16, 26, 16, 2)])],
    "mail": [plate(0x204A87), (WHITE, [box(7, 10, 25, 23)]), (lit(0x204A87), [stroke(8, 11, 16, 17, 1.6),
                                                                               stroke(24, 11, 16, 17, 1.6)])],
    "alpha": [plate(0xA40000), (WHITE, [triangle((16, 6), (25, 26), (7, 26))])],
    "beta": [plate(0x5C3566), (WHITE, [disc(16, 16, 8)])],
    "gamma": [plate(0xCE5C00), (WHITE, [box(8, 8, 24, 24)])],
}
# Small symbols, opaque to their edges, so that a cut one shows where it was
# cut: (width, height, layers).
SMALL_SYMBOLS = {
    "weather": (SMALL_SYMBOL, SMALL_SYMBOL, [(lit(0x3465A4), [box(0, 0, 16, 16)]), (lit(0xFCE94F), [disc(8, 8, 4.5)])]),
    "clock": (24, 24, [(lit(0x75507B), [box(0, 0, 24, 24)]), (WHITE, [ring(12, 12, 7, 9), box(11, 6, 13, 12.5),
                                                                      box(11, 11, 17, 13)])]),
    "ruler": (28, 12, [(lit(0xC4A000), [box(0, 0, 28, 12)]),
                       (lit(0x2E3436), [box(x, 0, x + 1, 5 if x % 8 == 3 else 3) for x in range(3, 26, 4)])]),
}
DEMO_APPS = ["launcher", "files", "terminal", "editor", "browser"]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = "%s.%d.tmp" % (path, os.getpid())
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    args = sys.argv[1:]
    apps = DEMO_APPS
    if len(args) == 3 and args[0] == "--apps":
        apps = args[1].split(",")
        args = args[2:]
    if len(args) != 1 or any(a not in SYMBOLS and a not in SMALL_SYMBOLS for a in apps):
        sys.exit(__doc__)
    root = args[0]
    for name, data in NETVIEW.items():
        write(os.path.join(root, "etc", "netview", name), data)
    for app in apps:
        if app in SYMBOLS:
            data = picture(SYMBOL, SYMBOLS[app])
        else:
            width, height, layers = SMALL_SYMBOLS[app]
            data = picture(width, layers, height)
        write(os.path.join(root, "apps", app + ".apb", "symbol"), data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the system's icon font: simple vector drawings of our own at every
private-use code point the taskbar draws (network states, volume levels,
battery levels and charging, brightness, notifications, the start logo, the
task view, the chevrons, the task manager and the settings gear).

Drawings are made on a 24-unit grid, y up, baseline at 0, and scaled to the
font's units. Solid shapes wind clockwise and holes counter-clockwise, as
TrueType's non-zero fill wants; overlapping solids simply add up.

Usage: tools/make_icon_font.py OUTPUT.ttf
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_test_fonts import (checksum, cmap4, cmap_table, glyf_loca, i16,  # noqa: E402
                             sfnt, simple_glyph, u16, u32)

UPEM = 512
GRID = 24
ADVANCE = UPEM
# Arcs are cut into quadratic pieces of at most this many degrees.
ARC_STEP_DEG = 45.0


def unit(v):
    return int(round(v * UPEM / GRID))


# ---- contours: lists of (x, y, on) in grid units ----

def area(c):
    s = 0.0
    for i in range(len(c)):
        x0, y0 = c[i][0], c[i][1]
        x1, y1 = c[(i + 1) % len(c)][0], c[(i + 1) % len(c)][1]
        s += x0 * y1 - x1 * y0
    return s / 2.0


def solid(c):
    return c if area(c) < 0 else list(reversed(c))  # clockwise


def hole(c):
    return c if area(c) > 0 else list(reversed(c))  # counter-clockwise


def poly(*pts):
    return solid([(x, y, 1) for x, y in pts])


def rect(x0, y0, x1, y1):
    return poly((x0, y0), (x0, y1), (x1, y1), (x1, y0))


def arc_points(cx, cy, r, a0, a1):
    """On- and off-curve points of an arc from angle a0 to a1 (degrees,
    counter-clockwise when a1 > a0), both ends on the curve."""
    n = max(1, int(math.ceil(abs(a1 - a0) / ARC_STEP_DEG)))
    step = (a1 - a0) / n
    pts = []
    for k in range(n):
        s = math.radians(a0 + k * step)
        m = math.radians(a0 + (k + 0.5) * step)
        pts.append((cx + r * math.cos(s), cy + r * math.sin(s), 1))
        rc = r / math.cos(math.radians(step) / 2)
        pts.append((cx + rc * math.cos(m), cy + rc * math.sin(m), 0))
    e = math.radians(a1)
    pts.append((cx + r * math.cos(e), cy + r * math.sin(e), 1))
    return pts


def circle(cx, cy, r):
    return solid(arc_points(cx, cy, r, 0, 360)[:-1])


def circle_hole(cx, cy, r):
    return hole(arc_points(cx, cy, r, 0, 360)[:-1])


def band(cx, cy, r0, r1, a0, a1):
    """An annular sector between radii r0 < r1 and angles a0 < a1."""
    return solid(arc_points(cx, cy, r1, a0, a1) + list(reversed(arc_points(cx, cy, r0, a0, a1))))


def pie(cx, cy, r, a0, a1):
    return solid(arc_points(cx, cy, r, a0, a1) + [(cx, cy, 1)])


def line(x0, y0, x1, y1, width):
    """A straight stroke with square ends."""
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy)
    ox, oy = -dy / n * width / 2, dx / n * width / 2
    return poly((x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy))


def polyline(points, width):
    out = [line(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    out += [circle(x, y, width / 2) for x, y in points[1:-1]]  # round joins
    return out


def round_rect(x0, y0, x1, y1, r):
    pts = arc_points(x1 - r, y0 + r, r, 270, 360) + arc_points(x1 - r, y1 - r, r, 0, 90) + \
        arc_points(x0 + r, y1 - r, r, 90, 180) + arc_points(x0 + r, y0 + r, r, 180, 270)
    return pts


def frame(x0, y0, x1, y1, width, r=0.0):
    """A rectangle outline: the outer edge and the inner one as a hole."""
    if r > 0:
        outer = solid(round_rect(x0, y0, x1, y1, r))
        ri = max(r - width, 0.01)
        inner = hole(round_rect(x0 + width, y0 + width, x1 - width, y1 - width, ri))
    else:
        outer = rect(x0, y0, x1, y1)
        inner = hole([(x, y, 1) for x, y in ((x0 + width, y0 + width), (x1 - width, y0 + width),
                                               (x1 - width, y1 - width), (x0 + width, y1 - width))])
    return [outer, inner]


# ---- the drawings ----

WIFI_C = (12.0, 4.0)
WIFI_ARCS = [(5.0, 7.2), (9.2, 11.4), (13.4, 15.6)]


def wifi(arcs=3, dot=True):
    cx, cy = WIFI_C
    out = [band(cx, cy, r0, r1, 45, 135) for r0, r1 in WIFI_ARCS[:arcs]]
    if dot:
        out.append(circle(cx, cy + 0.5, 2.2))
    return out


def speaker():
    return [poly((2.5, 9), (2.5, 15), (7, 15), (12, 20), (12, 4), (7, 9))]


def waves(n):
    return [band(12.5, 12, r0, r1, -50, 50) for r0, r1 in [(3.5, 5.5), (7.0, 9.0)][:n]]


def battery(level):
    """level: fill width in grid units inside the body, None for none."""
    out = frame(1.5, 6.5, 19.5, 17.5, 2.0, 2.0) + [rect(19.5, 10, 22.5, 14)]
    if level:
        out.append(rect(4.5, 9.5, 4.5 + level, 14.5))
    return out


def bolt(dx=0.0, dy=0.0, k=1.0):
    pts = [(13, 23), (5, 11), (11, 11), (9, 1), (19, 14), (13, 14)]
    return [poly(*[(dx + x * k, dy + y * k) for x, y in pts])]


def sun(core, rays):
    out = [circle(12, 12, core)]
    for i in range(8):
        a = math.radians(i * 45)
        c, s = math.cos(a), math.sin(a)
        if rays == "long":
            out.append(line(12 + 6.5 * c, 12 + 6.5 * s, 12 + 10 * c, 12 + 10 * s, 2.0))
        else:
            out.append(circle(12 + 7.5 * c, 12 + 7.5 * s, 1.2))
    return out


def gear():
    out = [circle(12, 12, 7.0), circle_hole(12, 12, 3.0)]
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        out.append(line(12 + 6.0 * math.cos(a), 12 + 6.0 * math.sin(a),
                        12 + 10.0 * math.cos(a), 12 + 10.0 * math.sin(a), 3.4))
    return out


def eye():
    """Two lids meeting at the corners, and the pupil."""
    r, a, d = 11.0, 35, 6.31  # d = r sin a: the lids meet on y = 12
    return [band(12, 12 - d, r - 1.3, r, a, 180 - a), band(12, 12 + d, r - 1.3, r, 180 + a, 360 - a),
            circle(12, 12, 3.0)]


def chevron(up):
    return polyline([(5, 9), (12, 16), (19, 9)] if up else [(5, 15), (12, 8), (19, 15)], 2.6)


ICONS = {
    0xE000: ("network online", wifi()),
    0xE001: ("no network", wifi() + [line(3, 21, 21, 3, 2.2)]),
    0xE002: ("no route", wifi(2) + [rect(19.5, 10, 22, 20), circle(20.75, 6.5, 1.4)]),
    0xE004: ("notifications", [pie(12, 13, 6.5, 0, 180), poly((5.5, 13), (18.5, 13), (20, 7.5), (4, 7.5)),
                               solid(round_rect(2.5, 5, 21.5, 8, 1.2)), circle(12, 20.3, 1.5),
                               circle(12, 3.2, 2.0)]),
    0xE010: ("volume high", speaker() + waves(2)),
    0xE011: ("volume low", speaker() + waves(1)),
    0xE012: ("volume zero", speaker()),
    0xE013: ("muted", speaker() + [line(15, 9, 21, 15, 2.0), line(15, 15, 21, 9, 2.0)]),
    0xE020: ("battery full", battery(12.0)),
    0xE021: ("battery two thirds", battery(8.0)),
    0xE022: ("battery one third", battery(4.0)),
    0xE023: ("battery low", battery(1.5)),
    0xE024: ("charging", bolt()),
    0xE025: ("no battery", battery(None) + [line(3, 3, 21, 21, 2.0)]),
    0xE026: ("brightness high", sun(4.5, "long")),
    0xE027: ("brightness low", sun(3.5, "dots")),
    0xE028: ("on external power", [rect(8, 16.5, 10, 22), rect(14, 16.5, 16, 22),
                                   poly((5, 17), (19, 17), (19, 12), (15, 8), (9, 8), (5, 12)),
                                   rect(11, 1.5, 13, 8.5)]),
    0xE043: ("task view", frame(2, 8, 16, 20, 2.0, 1.5) + frame(8, 3, 22, 15, 2.0, 1.5)),
    0xE065: ("drop-down", [poly((6, 15), (18, 15), (12, 8))]),
    0xE066: ("chevron up", chevron(True)),
    0xE067: ("chevron down", chevron(False)),
    0xE085: ("task manager", frame(2, 3, 22, 21, 2.0, 2.0) +
             polyline([(5, 11), (8.5, 11), (10.5, 16), (13.5, 7), (15.5, 12), (19, 12)], 1.8)),
    0xE0A0: ("settings", gear()),
    0xE0A2: ("start", [solid(round_rect(3, 3, 21, 21, 4.5)), circle_hole(12, 12, 5.0), circle(12, 12, 2.2)]),
    0xE0AA: ("text hidden", eye() + [line(4, 4, 20, 20, 1.8)]),
    0xE0AB: ("text shown", eye()),
}


def encode(contours):
    """Grid contours to font units; repeated points (a rounding artefact)
    are dropped."""
    out = []
    for c in contours:
        pts = []
        for x, y, on in c:
            p = (unit(x), unit(y), on)
            if not pts or pts[-1][:2] != p[:2]:
                pts.append(p)
        if len(pts) > 1 and pts[0][:2] == pts[-1][:2]:
            pts.pop()
        if len(pts) >= 3:
            out.append(pts)
    return out


def notdef():
    return encode(frame(3, 0, 21, 24, 1.5))


# ---- tables ----

def head(bbox):
    return (u32(0x00010000) + u32(0x00010000) + u32(0) + u32(0x5F0F3CF5) + u16(0x000B) + u16(UPEM) +
            b"\0" * 16 + i16(bbox[0]) + i16(bbox[1]) + i16(bbox[2]) + i16(bbox[3]) + u16(0) + u16(8) +
            i16(2) + i16(1) + i16(0))


def hhea(n, max_extent, min_lsb):
    return (u32(0x00010000) + i16(UPEM) + i16(0) + i16(0) + u16(ADVANCE) + i16(min_lsb) + i16(0) +
            i16(max_extent) + i16(1) + i16(0) + i16(0) + b"\0" * 8 + i16(0) + u16(n))


def maxp(n, points, contours):
    return (u32(0x00010000) + u16(n) + u16(points) + u16(contours) + u16(0) + u16(0) + u16(2) +
            u16(0) * 9)


def os2(first, last):
    return (u16(4) + i16(ADVANCE) + u16(400) + u16(5) + u16(0) +  # version, avg width, weight, width, type
            i16(UPEM // 5) * 4 + i16(UPEM // 5) * 4 + i16(UPEM // 20) + i16(UPEM // 4) +  # sub/superscript
            i16(0) + b"\0" * 10 + u32(0) * 3 + u32(1 << 28) + b"TBAR" + u16(0x0040) +  # PUA bit, regular
            u16(first) + u16(last) + i16(UPEM) + i16(0) + i16(0) + u16(UPEM) + u16(0) +
            u32(1) + u32(0) + i16(UPEM // 2) + i16(UPEM * 7 // 10) + u16(0) + u16(0x20) + u16(0))


NAMES = {1: "Taskbar Icons", 2: "Regular", 3: "Taskbar Icons Regular", 4: "Taskbar Icons",
         5: "Version 1.0", 6: "TaskbarIcons-Regular"}


def name_table():
    recs = b""
    strings = b""
    for nid, text in sorted(NAMES.items()):
        s = text.encode("utf-16-be")
        recs += u16(3) + u16(1) + u16(0x409) + u16(nid) + u16(len(s)) + u16(len(strings))
        strings += s
    return u16(0) + u16(len(NAMES)) + u16(6 + len(recs)) + recs + strings


def post():
    return u32(0x00030000) + u32(0) + i16(-UPEM // 10) + i16(UPEM // 20) + u32(0) + u32(0) * 4


def build():
    codes = sorted(ICONS)
    outlines = [notdef()] + [encode(ICONS[c][1]) for c in codes]
    glyphs = [simple_glyph(o) for o in outlines]
    glyf, loca = glyf_loca(glyphs)
    xs = [p[0] for o in outlines for c in o for p in c]
    ys = [p[1] for o in outlines for c in o for p in c]
    bbox = (min(xs), min(ys), max(xs), max(ys))
    lsbs = [min(p[0] for c in o for p in c) for o in outlines]
    hmtx = b"".join(u16(ADVANCE) + i16(l) for l in lsbs)
    points = max(sum(len(c) for c in o) for o in outlines)
    contours = max(len(o) for o in outlines)
    # One format-4 segment per code point: glyph = code + delta.
    segs = [(c, c, (i + 1 - c) & 0xFFFF, None) for i, c in enumerate(codes)]
    sub = cmap4(segs)
    tables = {
        "head": head(bbox), "hhea": hhea(len(glyphs), bbox[2], min(lsbs)),
        "maxp": maxp(len(glyphs), points, contours), "hmtx": hmtx, "glyf": glyf, "loca": loca,
        "cmap": cmap_table([(0, 3, sub), (3, 1, sub)]), "OS/2": os2(codes[0], codes[-1]),
        "name": name_table(), "post": post(),
    }
    data = sfnt(tables)
    # head.checkSumAdjustment makes the whole file sum to the magic number.
    adjust = (0xB1B0AFBA - checksum(data)) & 0xFFFFFFFF
    at = data.index(b"head") + 8
    head_off = int.from_bytes(data[at:at + 4], "big")
    return data[:head_off + 8] + u32(adjust) + data[head_off + 12:]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    data = build()
    d = os.path.dirname(os.path.abspath(out))
    os.makedirs(d, exist_ok=True)
    # A unique new file renamed over the old one: readers never see half a font.
    tmp = "%s.%d.tmp" % (out, os.getpid())
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()

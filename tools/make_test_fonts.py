#!/usr/bin/env python3
"""Writes the small fixture fonts of the font engine tests.

Each font is assembled byte by byte, so that the tests can hold exactly the
branches that real fonts lack: every character-map format and the record
choice, composite transforms, off-curve-only contours, kerning in extension
lookups, bitmap-only faces, and crafted tables that would cost unbounded work.
When fontTools is installed the results are read back with it as a check.

Usage: tools/make_test_fonts.py [output directory]
"""
import os
import struct
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "tests", "zel", "text", "fixtures", "fonts")

UPEM = 1000


def u16(v): return struct.pack(">H", v & 0xFFFF)
def i16(v): return struct.pack(">h", v)
def u32(v): return struct.pack(">I", v & 0xFFFFFFFF)
def f2dot14(v): return i16(int(round(v * 16384)))
def pad4(b): return b + b"\0" * (-len(b) % 4)


def checksum(b):
    b = pad4(b)
    return sum(struct.unpack(">%dI" % (len(b) // 4), b)) & 0xFFFFFFFF


def sfnt(tables, last=()):
    """tables: tag -> bytes. The directory is sorted; tags in `last` are laid
    out at the end of the file (in that order) so that they can run past it."""
    tags = sorted(tables)
    n = len(tags)
    es = max(i for i in range(16) if (1 << i) <= n)
    head = u32(0x00010000) + u16(n) + u16((1 << es) * 16) + u16(es) + u16(n * 16 - (1 << es) * 16)
    order = [t for t in tags if t not in last] + list(last)
    offset = 12 + 16 * n
    placed = {}
    data = b""
    for t in order:
        placed[t] = offset + len(data)
        body = tables[t]
        data += body if t == order[-1] else pad4(body)
    recs = b""
    for t in tags:
        recs += t.encode("latin-1") + u32(checksum(tables[t])) + u32(placed[t]) + u32(len(tables[t]))
    return head + recs + data


# ---- glyf encoding ----

def simple_glyph(contours, repeat=True):
    """contours: lists of (x, y, on). Encodes with short vectors, 'same' bits
    and flag repeats wherever they apply."""
    pts = [p for c in contours for p in c]
    if not pts:
        return b""
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    out = i16(len(contours)) + i16(min(xs)) + i16(min(ys)) + i16(max(xs)) + i16(max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += u16(end)
    out += u16(0)  # no instructions
    flags, xb, yb = [], b"", b""
    px = py = 0
    for x, y, on in pts:
        f = 1 if on else 0
        dx, dy = x - px, y - py
        if dx == 0:
            f |= 0x10
        elif -255 <= dx <= 255:
            f |= 0x02 | (0x10 if dx > 0 else 0)
            xb += bytes([abs(dx)])
        else:
            xb += i16(dx)
        if dy == 0:
            f |= 0x20
        elif -255 <= dy <= 255:
            f |= 0x04 | (0x20 if dy > 0 else 0)
            yb += bytes([abs(dy)])
        else:
            yb += i16(dy)
        flags.append(f)
        px, py = x, y
    fb = b""
    i = 0
    while i < len(flags):
        j = i
        while repeat and j + 1 < len(flags) and flags[j + 1] == flags[i] and j - i < 255:
            j += 1
        if j > i:
            fb += bytes([flags[i] | 0x08, j - i])
        else:
            fb += bytes([flags[i]])
        i = j + 1
    return out + fb + xb + yb


def composite(components, box=(0, 0, 1000, 1000)):
    """components: (flags, glyph, args bytes, transform bytes); MORE_COMPONENTS
    is set on all but the last."""
    out = i16(-1) + b"".join(i16(v) for v in box)
    for k, (flags, glyph, args, xf) in enumerate(components):
        if k + 1 < len(components):
            flags |= 0x0020
        out += u16(flags) + u16(glyph) + args + xf
    return out


def words(a, b): return i16(a) + i16(b)


def rect(x0, y0, x1, y1):
    return [(x0, y0, 1), (x1, y0, 1), (x1, y1, 1), (x0, y1, 1)]


# ---- common tables ----

def head(loc_format=1, upem=UPEM):
    return (u32(0x00010000) + u32(0x00010000) + u32(0) + u32(0x5F0F3CF5) + u16(0) + u16(upem) +
            b"\0" * 16 + i16(0) + i16(-200) + i16(1000) + i16(1000) + u16(0) + u16(8) + i16(2) +
            i16(loc_format) + i16(0))


def hhea(n_hmetrics):
    return (u32(0x00010000) + i16(800) + i16(-200) + i16(90) + u16(1000) + i16(0) + i16(0) +
            i16(1000) + i16(1) + i16(0) + i16(0) + b"\0" * 8 + i16(0) + u16(n_hmetrics))


def maxp(n): return u32(0x00005000) + u16(n)


def hmtx(advances):
    return b"".join(u16(a) + i16(0) for a in advances)


def glyf_loca(glyphs):
    glyf = b""
    loca = b""
    for g in glyphs:
        loca += u32(len(glyf))
        glyf += pad4(g)
    loca += u32(len(glyf))
    return glyf, loca


def cmap_table(records):
    """records: (platform, encoding, subtable bytes)."""
    out = u16(0) + u16(len(records))
    body = b""
    base = 4 + 8 * len(records)
    for p, e, sub in records:
        out += u16(p) + u16(e) + u32(base + len(body))
        body += sub
    return out + body


def cmap0(mapping):
    arr = bytes(mapping.get(c, 0) for c in range(256))
    return u16(0) + u16(262) + u16(0) + arr


def cmap6(first, glyphs):
    return u16(6) + u16(10 + 2 * len(glyphs)) + u16(0) + u16(first) + u16(len(glyphs)) + \
        b"".join(u16(g) for g in glyphs)


def cmap4(segments):
    """segments: (start, end, delta, glyph list or None); a list is stored
    through idRangeOffset. The closing 0xFFFF segment is added."""
    segs = list(segments) + [(0xFFFF, 0xFFFF, 1, None)]
    n = len(segs)
    ends = b"".join(u16(s[1]) for s in segs)
    starts = b"".join(u16(s[0]) for s in segs)
    deltas = b"".join(u16(s[2]) for s in segs)
    ranges = b""
    glyph_arr = b""
    for i, s in enumerate(segs):
        if s[3] is None:
            ranges += u16(0)
        else:
            # From this idRangeOffset word to its glyphs in the array.
            ranges += u16(2 * (n - i) + len(glyph_arr))
            glyph_arr += b"".join(u16(g) for g in s[3])
    body = u16(2 * n) + u16(0) + u16(0) + u16(0) + ends + u16(0) + starts + deltas + ranges + glyph_arr
    return u16(4) + u16(6 + len(body)) + u16(0) + body


def cmap12(groups):
    body = b"".join(u32(a) + u32(b) + u32(g) for a, b, g in groups)
    return u16(12) + u16(0) + u32(16 + len(body)) + u32(0) + u32(len(groups)) + body


def font(glyphs, cmap, extra=None, last=(), loc_format=1, upem=UPEM, outlines=True):
    n = len(glyphs)
    t = {"head": head(loc_format, upem), "hhea": hhea(n), "maxp": maxp(n),
         "hmtx": hmtx([500 + 10 * i for i in range(n)]), "cmap": cmap}
    if outlines:
        t["glyf"], t["loca"] = glyf_loca(glyphs)
    t.update(extra or {})
    return sfnt(t, last)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


SQUARE = simple_glyph([rect(100, 0, 600, 500)])
ASCII = cmap_table([(3, 1, cmap4([(0x41, 0x5A, (1 - 0x41) & 0xFFFF, None)]))])  # A..Z -> 1..26

# ---- character maps ----

def cmap_fonts():
    g = [SQUARE] * 40
    # Format 0 through (3, 0): the symbol record accepts any format.
    write("cmap0.ttf", font(g, cmap_table([(3, 0, cmap0({0x20: 3, 0x41: 5, 0xFF: 7}))])))
    # Format 6 through (3, 0).
    write("cmap6.ttf", font(g, cmap_table([(3, 0, cmap6(0x100, [9, 0, 11]))])))
    # Format 4: a delta segment, a segment through the glyph array (with a
    # hole), and one whose delta wraps.
    write("cmap4.ttf", font(g, cmap_table([(3, 1, cmap4([
        (0x30, 0x39, (10 - 0x30) & 0xFFFF, None),       # '0'..'9' -> 10..19
        (0x4E00, 0x4E02, 0, [21, 0, 23]),               # array: 21, none, 23
        (0xF000, 0xF001, (0x10000 - 0xF000 + 30) & 0xFFFF, None)])),  # wraps to 30, 31
    ])))
    # (3, 1, 4) and (3, 10, 12): the full-range map wins. The last group
    # carries glyph values outside the face (one with a face byte).
    write("cmap12.ttf", font(g, cmap_table([
        (3, 1, cmap4([(0x41, 0x41, (1 - 0x41) & 0xFFFF, None)])),
        (3, 10, cmap12([(0x41, 0x42, 2), (0xE000, 0xE001, 0x01000005), (0xE010, 0xE010, 70000),
                        (0x1F600, 0x1F601, 33)])),
    ])))
    # Only a Macintosh record: never chosen.
    write("cmap_mac.ttf", font(g, cmap_table([(1, 0, cmap0({0x41: 5}))])))
    # Unicode platform records score too; format 4 under (0, 3) before a
    # later (0, 4, 12) that wins by score.
    write("cmap_unicode.ttf", font(g, cmap_table([
        (0, 3, cmap4([(0x41, 0x41, (1 - 0x41) & 0xFFFF, None)])),
        (0, 4, cmap12([(0x41, 0x41, 4)])),
        (3, 1, cmap4([(0x41, 0x41, (6 - 0x41) & 0xFFFF, None)])),
    ])))


# ---- outlines ----

GLYPH_NAMES = {}


def glyph_font():
    gl = {}
    gl[0] = simple_glyph([rect(50, 0, 450, 700)])
    gl[1] = SQUARE
    # Only off-curve points: implied on-curve midpoints all round.
    gl[2] = simple_glyph([[(500, 0, 0), (1000, 500, 0), (500, 1000, 0), (0, 500, 0)]])
    # The same shape with the midpoints spelled out.
    gl[3] = simple_glyph([[(250, 250, 1), (500, 0, 0), (750, 250, 1), (1000, 500, 0),
                           (750, 750, 1), (500, 1000, 0), (250, 750, 1), (0, 500, 0)]])
    # Composites: one scale (0x0008) with word offsets (0x0001 | 0x0002).
    gl[4] = composite([(0x0001 | 0x0002 | 0x0008, 1, words(200, 100), f2dot14(0.5))])
    # x and y scale (0x0040) with byte offsets.
    gl[5] = composite([(0x0002 | 0x0040, 1, bytes([20, 256 - 10]), f2dot14(1.5) + f2dot14(0.5))])
    # Two by two (0x0080): a quarter turn, then moved right.
    gl[6] = composite([(0x0001 | 0x0002 | 0x0080, 1, words(700, 0),
                        f2dot14(0) + f2dot14(1) + f2dot14(-1) + f2dot14(0))])
    # 0x0008 and 0x0080 together: the single scale wins (one value follows).
    gl[7] = composite([(0x0001 | 0x0002 | 0x0008 | 0x0080, 1, words(0, 0), f2dot14(0.5))])
    # Without 0x0002 the arguments are point numbers: placed at (0, 0).
    gl[8] = composite([(0x0001, 1, words(300, 300), b"")])
    # A chain of composites: 9 -> 10 -> ... -> 15 -> 16 (simple). Each link
    # also draws a small square of its own at a distinct place.
    for k in range(9, 16):
        gl[k] = composite([(0x0001 | 0x0002, 24, words(100 * (k - 9), 0), b""),
                           (0x0001 | 0x0002, k + 1, words(0, 0), b"")])
    gl[16] = simple_glyph([rect(0, 600, 50, 650)])
    # Fan-out: 300 components per level over three levels.
    gl[17] = composite([(0x0001 | 0x0002, 18, words(0, 0), b"")] * 300)
    gl[18] = composite([(0x0001 | 0x0002, 19, words(0, 0), b"")] * 300)
    gl[19] = composite([(0x0001 | 0x0002, 1, words(0, 0), b"")] * 300)
    # A one-point contour beside the square.
    gl[20] = simple_glyph([[(900, 900, 1)], rect(100, 0, 600, 500)])
    # The square with a flag repeat count running past the last point.
    sq = simple_glyph([rect(100, 0, 600, 500)], repeat=False)
    gl[21] = (i16(1) + sq[2:10] + u16(3) + u16(0) + bytes([0x01 | 0x08, 10]) +
              i16(100) + i16(500) + i16(0) + i16(-500) + i16(0) + i16(0) + i16(500) + i16(0))
    # 1000 points in one contour: 12,004 bytes of work.
    pts = []
    for k in range(1000):
        pts.append((100 + (k % 500), 0 if k < 500 else 500, 1))
    pts = pts[:500] + list(reversed(pts[500:]))
    gl[22] = simple_glyph([pts])
    gl[23] = b""  # empty, like a space
    gl[24] = simple_glyph([rect(0, 0, 50, 50)])
    # A scaled composite of a composite: the inner offset is scaled by the
    # outer transform, the outer offset by nothing.
    gl[25] = composite([(0x0001 | 0x0002 | 0x0008, 4, words(0, 30), f2dot14(0.5))])
    glyphs = [gl[i] for i in range(26)]
    write("glyphs.ttf", font(glyphs, cmap_table([(3, 1, cmap4([(0x41, 0x58, (1 - 0x41) & 0xFFFF, None),
                                                              (0x20, 0x20, (23 - 0x20) & 0xFFFF, None)]))])))
    # 16-bit loca.
    glyf = b""
    loca = b""
    for g in [gl[0], gl[1], gl[2], gl[23]]:
        loca += u16(len(glyf) // 2)
        glyf += pad4(g)
    loca += u16(len(glyf) // 2)
    t = {"head": head(0), "hhea": hhea(4), "maxp": maxp(4), "hmtx": hmtx([600, 610, 620, 630]),
         "cmap": ASCII, "glyf": glyf, "loca": loca}
    write("short_loca.ttf", sfnt(t))


def bitmap_fonts():
    g = [SQUARE] * 4
    write("cbdt.ttf", font(g, ASCII, extra={"CBDT": u32(0x00030000) + b"\0" * 12}, outlines=False))
    # loca without glyf and without bitmaps: refused.
    t = {"head": head(), "hhea": hhea(4), "maxp": maxp(4), "hmtx": hmtx([500] * 4), "cmap": ASCII,
         "loca": u32(0) * 5}
    write("no_outlines.ttf", sfnt(t))


# ---- kerning ----

A, V, T, O, X, Y, Z, W = 1, 2, 3, 4, 5, 6, 7, 8


def kern_table(subtables):
    return u16(0) + u16(len(subtables)) + b"".join(subtables)


def kern_fmt0(pairs):
    pairs = sorted(pairs)
    n = len(pairs)
    es = max(i for i in range(16) if (1 << i) <= max(n, 1))
    body = u16(n) + u16((1 << es) * 6) + u16(es) + u16(n * 6 - (1 << es) * 6)
    body += b"".join(u16(l) + u16(r) + i16(v) for l, r, v in pairs)
    return u16(0) + u16(6 + len(body)) + u16(0x0001) + body


def kern_fmt2():
    body = b"\0" * 8
    return u16(0) + u16(6 + len(body)) + u16(0x0201) + body


def coverage1(glyphs): return u16(1) + u16(len(glyphs)) + b"".join(u16(g) for g in glyphs)


def coverage2(ranges):
    return u16(2) + u16(len(ranges)) + b"".join(u16(s) + u16(e) + u16(i) for s, e, i in ranges)


def classdef1(start, classes): return u16(1) + u16(start) + u16(len(classes)) + b"".join(u16(c) for c in classes)


def classdef2(ranges): return u16(2) + u16(len(ranges)) + b"".join(u16(s) + u16(e) + u16(c) for s, e, c in ranges)


def value(fmt, xadv):
    out = b""
    if fmt & 1: out += i16(7)     # XPlacement, ignored
    if fmt & 2: out += i16(9)     # YPlacement, ignored
    if fmt & 4: out += i16(xadv)
    if fmt & 8: out += i16(3)     # YAdvance, ignored
    return out


def pairpos1(cov, vf1, vf2, sets):
    """sets: one list of (second, xadv) per covered glyph, in coverage order."""
    n = len(sets)
    head_len = 10 + 2 * n
    set_bytes = b""
    offs = b""
    for s in sets:
        offs += u16(head_len + len(set_bytes))
        set_bytes += u16(len(s)) + b"".join(u16(g) + value(vf1, v) + value(vf2, 11) for g, v in sorted(s))
    cov_off = head_len + len(set_bytes)
    return u16(1) + u16(cov_off) + u16(vf1) + u16(vf2) + u16(n) + offs + set_bytes + cov


def pairpos2(cov, vf1, vf2, cd1, cd2, n1, n2, values):
    """values[c1][c2] = xadv."""
    recs = b"".join(value(vf1, values[a][b]) + value(vf2, 11) for a in range(n1) for b in range(n2))
    base = 16 + len(recs)
    return (u16(2) + u16(base) + u16(vf1) + u16(vf2) + u16(base + len(cov)) +
            u16(base + len(cov) + len(cd1)) + u16(n1) + u16(n2) + recs + cov + cd1 + cd2)


def extension(sub):
    return u16(1) + u16(2) + u32(8) + sub


def lookup(type_, subtables):
    out = u16(type_) + u16(0) + u16(len(subtables))
    off = 6 + 2 * len(subtables)
    body = b""
    for s in subtables:
        out += u16(off + len(body))
        body += s
    return out + body


def lookup_list(lookups):
    out = u16(len(lookups))
    off = 2 + 2 * len(lookups)
    body = b""
    for l in lookups:
        out += u16(off + len(body))
        body += l
    return out + body


def feature_list(features):
    """features: (tag, [lookup indices])."""
    out = u16(len(features))
    off = 2 + 6 * len(features)
    body = b""
    for tag, idx in features:
        out += tag.encode() + u16(off + len(body))
        body += u16(0) + u16(len(idx)) + b"".join(u16(i) for i in idx)
    return out + body


def script_list(feature_indices):
    # DFLT and latn, each with a default language system listing the features.
    def langsys(): return u16(0) + u16(0xFFFF) + u16(len(feature_indices)) + b"".join(u16(i) for i in feature_indices)
    script = u16(4) + u16(0) + langsys()
    return u16(2) + b"DFLT" + u16(14) + b"latn" + u16(14 + len(script)) + script + script


def gpos(features, lookups, major=1):
    sl = script_list(list(range(len(features))))
    fl = feature_list(features)
    ll = lookup_list(lookups)
    return u16(major) + u16(0) + u16(10) + u16(10 + len(sl)) + u16(10 + len(sl) + len(fl)) + sl + fl + ll


def kern_fonts():
    g = [SQUARE] * 9
    kcmap = cmap_table([(3, 1, cmap4([(0x41, 0x41, (A - 0x41) & 0xFFFF, None),
                                      (0x54, 0x54, (T - 0x54) & 0xFFFF, None),
                                      (0x56, 0x57, 0, [V, W]),
                                      (0x6F, 0x6F, (O - 0x6F) & 0xFFFF, None),
                                      (0x78, 0x7A, (X - 0x78) & 0xFFFF, None)]))])
    kern = kern_table([kern_fmt0([(A, V, -80), (T, O, -50), (A, T, 0)])])
    # Lookup 0 (extension): two PairPos format 1 subtables; the first covers
    # A but lacks A-T, so the second answers.
    l0 = lookup(9, [extension(pairpos1(coverage1([A]), 0x0005, 0x0004, [[(X, -3)]])),
                    extension(pairpos1(coverage2([(A, A, 0)]), 0x0004, 0, [[(T, -30), (Y, -7)]]))])
    # Lookup 1 (extension): PairPos format 2, then a format 1 subtable that
    # must never be reached for A: format 2 covering the left glyph answers.
    cd1 = classdef2([(A, A, 1), (W, W, 1)])
    cd2 = classdef1(T, [1, 0, 0, 2, 5])   # T=1, Y(6)=2, Z(7)=5 (beyond the count)
    vals = [[0, -11, 0], [0, -20, 0]]
    l1 = lookup(9, [extension(pairpos2(coverage1([A, O, W]), 0x0004, 0, cd1, cd2, 2, 3, vals)),
                    extension(pairpos1(coverage1([A]), 0x0004, 0, [[(Y, -99)]]))])
    # Lookup 2: a direct PairPos under another feature: never collected.
    l2 = lookup(2, [pairpos1(coverage1([X]), 0x0004, 0, [[(Y, -5)]])])
    # 'kern' listed twice (as for two scripts) with lookup 0 in both.
    table = gpos([("kern", [1, 0]), ("kern", [0]), ("liga", [2])], [l0, l1, l2])
    write("kern.ttf", font(g, kcmap, extra={"kern": kern, "GPOS": table}))
    # Only an unsupported (format 2) kern subtable, no GPOS.
    write("kern_fmt2.ttf", font(g, kcmap, extra={"kern": kern_table([kern_fmt2()])}))
    # GPOS only.
    write("gpos_only.ttf", font(g, kcmap, extra={"GPOS": table}))

    # Crafted: thousands of 'kern' feature records that all list the same
    # lookup 65,535 times (their index array runs past the end of the file),
    # between a first record listing lookup 3 and a last listing lookup 5.
    n = 4000
    recs = u16(n + 2)
    first = 2 + 6 * (n + 2)
    f1 = u16(0) + u16(1) + u16(3)
    f2 = u16(0) + u16(1) + u16(5)
    f0 = u16(0) + u16(0xFFFF)  # the indices lie past the end of the file
    recs += b"kern" + u16(first)
    recs += (b"kern" + u16(first + len(f1) + len(f2))) * n
    recs += b"kern" + u16(first + len(f1))
    fl = recs + f1 + f2 + f0
    ll = lookup_list([lookup(2, [])] * 6)
    table = u16(1) + u16(0) + u16(10) + u16(10 + len(ll)) + u16(10) + ll + fl
    write("gpos_feature_flood.ttf", font(g, kcmap, extra={"GPOS": table}, last=("GPOS",)))

    # More 'kern' lookups than a face holds: the first 16 distinct ones met
    # (19 down to 4) are kept, in ascending order.
    idx = list(range(19, 9, -1)) + [19] + list(range(9, -1, -1))
    table = gpos([("kern", idx)], [lookup(2, [])] * 20)
    write("gpos_many_lookups.ttf", font(g, kcmap, extra={"GPOS": table}))

    # Crafted: kerning lookups with a thousand subtables. Lookup 0 holds
    # A-V only in its 1000th subtable, lookup 1 only in its 100th.
    miss = pairpos1(coverage1([A]), 0x0004, 0, [[(X, -1)]])
    hit0 = pairpos1(coverage1([A]), 0x0004, 0, [[(V, -40)]])
    hit1 = pairpos1(coverage1([A]), 0x0004, 0, [[(V, -2)]])

    def shared_lookup(count, hit_at, hit):
        # All subtable offsets point at one 'miss' body except the hit.
        out = u16(2) + u16(0) + u16(count)
        base = 6 + 2 * count
        offs = b"".join(u16(base + (len(miss) if k == hit_at else 0)) for k in range(count))
        return out + offs + miss + hit
    table = gpos([("kern", [0, 1])], [shared_lookup(1000, 999, hit0), shared_lookup(100, 99, hit1)])
    write("gpos_many_subtables.ttf", font(g, kcmap, extra={"GPOS": table}))


# ---- GSUB for the Arabic script ----

ALEF, BEH, LAM, FATHA, MEEM = 1, 2, 3, 4, 5
LAM_ALEF, BEH_INIT, BEH_MEDI, LAM_INIT, ALEF_REQ = 6, 7, 9, 10, 11
ARABIC_CMAP = cmap_table([(3, 1, cmap4([(0x627, 0x628, 0, [ALEF, BEH]),
                                        (0x644, 0x645, 0, [LAM, MEEM]),
                                        (0x64E, 0x64E, (FATHA - 0x64E) & 0xFFFF, None)]))])


def gsub_extension(type_, sub):
    return u16(1) + u16(type_) + u32(8) + sub


def single1(cov, delta): return u16(1) + u16(6) + u16(delta) + cov


def single2(pairs):
    pairs = sorted(pairs)
    n = len(pairs)
    return u16(2) + u16(6 + 2 * n) + u16(n) + b"".join(u16(b) for a, b in pairs) + coverage1([a for a, b in pairs])


def ligature_subst(sets):
    """sets: first glyph -> [(ligature glyph, [further components])], in order."""
    firsts = sorted(sets)
    n = len(firsts)
    head_len = 6 + 2 * n
    body = b""
    offs = b""
    for f in firsts:
        offs += u16(head_len + len(body))
        ligs = sets[f]
        set_head = 2 + 2 * len(ligs)
        lig_bytes = b""
        set_offs = b""
        for glyph, comps in ligs:
            set_offs += u16(set_head + len(lig_bytes))
            lig_bytes += u16(glyph) + u16(len(comps) + 1) + b"".join(u16(c) for c in comps)
        body += u16(len(ligs)) + set_offs + lig_bytes
    return u16(1) + u16(head_len + len(body)) + u16(n) + offs + body + coverage1(firsts)


def gsub_lookup(type_, subtables, flag=0):
    out = u16(type_) + u16(flag) + u16(len(subtables))
    off = 6 + 2 * len(subtables)
    body = b""
    for s in subtables:
        out += u16(off + len(body))
        body += s
    return out + body


def arab_script_list(langsys_list, count=None):
    """langsys_list: one (required, [feature indices]) per 'arab' record, in order."""
    n = len(langsys_list)
    out = u16(n)
    off = 2 + 6 * n
    body = b""
    for req, idx in langsys_list:
        out += b"arab" + u16(off + len(body))
        listed = len(idx) if count is None else count
        body += u16(4) + u16(0) + u16(0) + u16(req) + u16(listed) + b"".join(u16(i) for i in idx)
    return out + body


def gsub(script_list_bytes, features, lookups):
    fl = feature_list(features)
    ll = lookup_list(lookups)
    sl = script_list_bytes
    return u16(1) + u16(0) + u16(10) + u16(10 + len(sl)) + u16(10 + len(sl) + len(fl)) + sl + fl + ll


def gdef_marks(marks):
    cd = classdef2([(m, m, 3) for m in sorted(marks)])
    return u32(0x00010000) + u16(12) + u16(0) + u16(0) + u16(0) + cd


def gsub_fonts():
    g = [SQUARE] * 12
    lookups = [
        gsub_lookup(1, [single1(coverage1([MEEM]), 0xFFFF)]),                  # 0 init: meem -> 4
        gsub_lookup(1, [single2([(BEH, BEH_INIT)])]),                          # 1 init and rlig
        gsub_lookup(4, [ligature_subst({LAM: [(99, [ALEF] * 17), (LAM_ALEF, [ALEF])]})], flag=0x0008),  # 2 rlig
        gsub_lookup(1, [single2([(ALEF, 8)])]),                                # 3 ccmp: never planned
        gsub_lookup(7, [gsub_extension(7, gsub_extension(1, single2([(BEH, 8)])))]),  # 4 fina: ext of ext
        gsub_lookup(7, [gsub_extension(1, single2([(BEH, BEH_MEDI)]))]),       # 5 medi through an extension
        gsub_lookup(1, [single2([(ALEF, ALEF_REQ)])]),                         # 6 required feature
        gsub_lookup(4, [ligature_subst({LAM: [(LAM_ALEF, [ALEF])]})]),         # 7 liga, marks not ignored
    ]
    features = [("isol", []), ("init", [0, 1]), ("rlig", [1, 2]), ("ccmp", [3]), ("fina", [4]),
                ("medi", [5]), ("xreq", [6]), ("liga", [7])]
    # The first 'arab' record would plan lookups 0 and 1 only; the last wins.
    scripts = arab_script_list([(0xFFFF, [1]), (6, [0, 1, 2, 3, 4, 5, 7])])
    write("gsub_arabic.ttf", font(g, ARABIC_CMAP, extra={"GSUB": gsub(scripts, features, lookups),
                                                         "GDEF": gdef_marks([FATHA])}))

    # 50 distinct lookups under 'rlig': the 48 lowest indices are kept.
    table = gsub(arab_script_list([(0xFFFF, [0])]), [("rlig", list(range(49, -1, -1)))],
                 [gsub_lookup(1, [single1(coverage1([BEH]), 1)])] * 50)
    write("gsub_many_lookups.ttf", font(g, ARABIC_CMAP, extra={"GSUB": table}))

    # Crafted: a language system listing one 'rlig' feature 60,000 times,
    # whose lookup index array claims 65,535 entries running past the end
    # of the file; a plan must still be made at once.
    flood = u16(1) + b"rlig" + u16(8) + u16(0) + u16(0xFFFF) + u16(0)
    ll = lookup_list([gsub_lookup(1, [single1(coverage1([BEH]), 1)])])
    sl = arab_script_list([(0xFFFF, [0] * 60000)])
    # The script list is laid out last, so that every offset fits in 16 bits.
    table = u16(1) + u16(0) + u16(10 + len(flood) + len(ll)) + u16(10) + u16(10 + len(flood)) + flood + ll + sl
    write("gsub_feature_flood.ttf", font(g, ARABIC_CMAP, extra={"GSUB": table}, last=("GSUB",)))

    # Crafted: a ligature lookup whose 30,000 subtable offsets all lead to one
    # subtable, whose set for beh holds 30,000 ligatures that never match;
    # then a plain substitution of beh. Unbounded, shaping a line of behs
    # would compare 9 x 10^8 ligatures per letter.
    n = 30000
    lig = u16(LAM_ALEF) + u16(2) + u16(MEEM)
    lset = u16(n) + u16(2 + 2 * n) * n + lig
    sub = u16(1) + u16(8) + u16(1) + u16(14) + coverage1([BEH]) + lset
    endless = u16(4) + u16(0) + u16(n) + u16(6 + 2 * n) * n + sub
    plain = gsub_lookup(1, [single2([(BEH, BEH_INIT)])])
    sl = arab_script_list([(0xFFFF, [0])])
    fl = feature_list([("rlig", [0, 1])])
    # Lookup 1 is laid out first so that both offsets fit in 16 bits.
    ll = u16(2) + u16(6 + len(plain)) + u16(6) + plain + endless
    table = u16(1) + u16(0) + u16(10) + u16(10 + len(sl)) + u16(10 + len(sl) + len(fl)) + sl + fl + ll
    write("gsub_endless.ttf", font(g, ARABIC_CMAP, extra={"GSUB": table}))

    # Crafted: one ligature subtable whose set for beh holds 20,000
    # ligatures that never match, then the plain substitution of beh. A
    # short text's budget is spent before the second lookup runs.
    n = 20000
    lset = u16(n) + u16(2 + 2 * n) * n + lig
    sub = u16(1) + u16(8) + u16(1) + u16(14) + coverage1([BEH]) + lset
    long_set = u16(4) + u16(0) + u16(1) + u16(8) + sub
    ll = u16(2) + u16(6 + len(plain)) + u16(6) + plain + long_set
    table = u16(1) + u16(0) + u16(10) + u16(10 + len(sl)) + u16(10 + len(sl) + len(fl)) + sl + fl + ll
    write("gsub_long_set.ttf", font(g, ARABIC_CMAP, extra={"GSUB": table}))

    # Crafted: a single substitution lookup whose 3,900 subtable offsets all
    # lead to one subtable covering the range 100..4193 (4,094 glyphs, so
    # its glyph filter wraps and leaves bits 98 and 99 clear). Indexing the
    # range glyph by glyph would cost 16 million steps within the build's
    # read budget.
    n = 3900
    wide = single1(coverage2([(100, 4193, 0)]), 0)
    ranges = u16(1) + u16(0) + u16(n) + u16(6 + 2 * n) * n + wide
    table = gsub(arab_script_list([(0xFFFF, [0])]), [("rlig", [0])], [ranges])
    write("gsub_wide_ranges.ttf", font(g, ARABIC_CMAP, extra={"GSUB": table}))

    # Crafted: a contextual lookup (never run by the shaper) of 30,000
    # subtables, each covering eight glyphs, before the plain substitution
    # of beh. Indexed, its 270,000 entries spent the build's read budget
    # and left the plain lookup without a filter.
    n = 30000
    context = u16(1) + u16(6) + u16(0) + coverage1(list(range(20, 28)))
    flood = u16(5) + u16(0) + u16(n) + u16(6 + 2 * n) * n + context
    ll = u16(2) + u16(6 + len(plain)) + u16(6) + plain + flood
    table = u16(1) + u16(0) + u16(10) + u16(10 + len(sl)) + u16(10 + len(sl) + len(fl)) + sl + fl + ll
    write("gsub_context_flood.ttf", font(g, ARABIC_CMAP, extra={"GSUB": table}))

    # No GSUB: the presentation forms and lam ligatures of the fallback.
    forms = [0x627, 0x628, 0x644, 0x645, 0x64A, 0x64E, 0xFC42, 0xFC44,
             0xFE8E, 0xFE90, 0xFE91, 0xFE92, 0xFEDE, 0xFEDF, 0xFEE0, 0xFEE2, 0xFEE3, 0xFEE4,
             0xFEF2, 0xFEF3, 0xFEF4, 0xFEFB, 0xFEFC]
    segs = [(cp, cp, (k + 1 - cp) & 0xFFFF, None) for k, cp in enumerate(forms)]
    write("arabic_forms.ttf", font([SQUARE] * (len(forms) + 1), cmap_table([(3, 1, cmap4(segs))])))


def check():
    try:
        from fontTools.ttLib import TTFont
    except ImportError:
        return
    f = TTFont(os.path.join(OUT, "cmap12.ttf"))
    m = f["cmap"].getBestCmap()
    assert f.getGlyphID(m[0x41]) == 2 and f.getGlyphID(m[0x1F601]) == 34, m
    f = TTFont(os.path.join(OUT, "cmap4.ttf"))
    m = f["cmap"].getcmap(3, 1).cmap
    assert f.getGlyphID(m[0x4E00]) == 21 and 0x4E01 not in m and f.getGlyphID(m[0xF001]) == 31, m
    f = TTFont(os.path.join(OUT, "glyphs.ttf"))
    gs = f["glyf"]
    order = f.getGlyphOrder()
    assert gs[order[4]].isComposite() and gs[order[22]].numberOfContours == 1
    assert len(gs[order[22]].coordinates) == 1000
    f = TTFont(os.path.join(OUT, "kern.ttf"))
    lk = f["GPOS"].table.LookupList.Lookup
    st = lk[0].SubTable[1].ExtSubTable
    assert st.Format == 1 and st.PairSet[0].PairValueRecord[0].Value1.XAdvance == -30
    st = lk[1].SubTable[0].ExtSubTable
    assert st.Format == 2 and st.Class1Record[1].Class2Record[1].Value1.XAdvance == -20
    order = f.getGlyphOrder()
    assert f["kern"].kernTables[0][(order[1], order[2])] == -80


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    cmap_fonts()
    glyph_font()
    bitmap_fonts()
    kern_fonts()
    gsub_fonts()
    check()

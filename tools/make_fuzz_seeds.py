#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs (tests/fuzz/corpus/<target>/seed-*)
from the repository's own files: the demo root's theme files, catalogue
and symbols, texts of the text tests, and the scenario files. Kept findings
(crash-*) in the same folders are left alone.

Usage: tools/make_fuzz_seeds.py BUILD_ROOT (a build tree's root/, for the
generated symbols)."""
import pathlib
import re
import struct
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
CORPUS = TOP / "tests" / "fuzz" / "corpus"
SECTION = b"\n@@\n"  # tests/fuzz/fuzz_support.h


def read(rel):
    return (TOP / rel).read_bytes()


def c_strings(rel):
    """The string literals of a C++ file with non-ASCII escapes, adjacent
    literals joined, decoded to bytes."""
    text = (TOP / rel).read_text()
    out = []
    for m in re.finditer(r'((?:"(?:[^"\\\n]|\\.)*"\s*)+)', text):
        if "\\x" not in m.group(1):
            continue
        parts = re.findall(r'"((?:[^"\\\n]|\\.)*)"', m.group(1))
        raw = "".join(parts)
        data = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda h: "\\u00" + h.group(1), raw)
        out.append(data.encode("latin-1", "backslashreplace").decode("unicode_escape").encode("latin-1"))
    return out


def write(target, name, data):
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    (d / ("seed-" + name)).write_bytes(data)


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else TOP / "build" / "root"
    theme = [read("sysroot/etc/theme.conf"), read("sysroot/etc/schemas/slate"), read("sysroot/etc/shapes/rounded"),
             b"window-bg=f4f4f4\naccent=0a66c2\n", read("sysroot/etc/time.conf")]
    write("theme", "demo-root", SECTION.join(theme))
    write("theme", "style-only", theme[0])

    messages = read("sysroot/usr/share/locale/en/messages")
    passwd = b"root:x:0:0::/root:/bin/sh\ndemo:x:1000:1000::/users/demo:/bin/sh\n"
    german = messages.replace(b"= Start", b"= Start\xc3\xa9").replace(b"= Taskbar", b"= Taskleiste")
    write("i18n", "system-language", SECTION.join([messages, german, b"lang=de\n", passwd, b""]))
    write("i18n", "user-language", SECTION.join([messages, german, read("sysroot/etc/locale.conf"), passwd, b"de\n"]))

    # Symbols with a tail: the call (0 draw, 1 scaled, 2 smooth), x, y and
    # the scale or size (tests/fuzz/symbol_fuzz.cpp).
    for i, rel in enumerate(["etc/netview/tile-net", "apps/files.apb/symbol"]):
        data = (root / rel).read_bytes()
        for call, arg in ((0, 0), (1, 3), (2, 40)):
            tail = struct.pack("<BhhB", call, -5 + 20 * i, 7, arg)
            write("symbol", f"{pathlib.Path(rel).parent.name}-{call}", data + tail)

    texts = c_strings("tests/zel/text/bidi_gallery_test.cpp")
    gallery = b"\n".join(texts)
    for target in ("bidi", "linebreak", "edit"):
        write(target, "gallery", gallery)
        write(target, "messages", messages)
    write("flex", "messages", messages[:512])
    write("flex", "gallery", gallery)

    for rel in ["scripts/demo.scenario", "scripts/live.scenario", "tests/host/other_windows.scenario",
                "tests/runs/failed_screenshot.scenario"]:
        write("scenario", pathlib.Path(rel).stem, read(rel))

    # Two windows of the list and a few events, laid out as abi/wserver.h has them.
    def entry(gid, kind, flags, focused, title, mark, app):
        return struct.pack("<Q32sQQQ32sQ24s", gid, b"", kind, flags, focused, title, mark, app)
    listing = entry(7, 1, 0, 1, b"Files", 0, b"files") + bytes(128) + entry(9, 1, 1, 0, b"Terminal", 2, b"terminal")
    events = b"".join(struct.pack("<QQ", t, p) for t, p in ((1, 0x61 << 32), (2, (40 << 32) | (12 << 16) | 1),
                                                          (4, (41 << 32) | (13 << 16)), (9, 0xFFFF)))
    write("records", "demo", listing + SECTION + events)

    # The task buttons' readers: a symbol file, the window list, plug names.
    symbol = (root / "apps/files.apb/symbol").read_bytes()
    apps = b"".join(entry(20 + i, 1, i & 1, int(i == 3), "Fenster \u4e2d\u6587 {}".format(i).encode(), i % 4,
                          b"editor" if i % 3 == 0 else b"files") for i in range(6))
    plugs = "updater\nvpn\n" + "n" * 30 + "\u00e9\n\u0645\u0631\u062d\u0628\u0627"
    write("tasks", "demo", symbol + SECTION + apps + SECTION + plugs.encode())
    write("tasks", "short-symbol", symbol[:11] + SECTION + listing + SECTION + b"")

    # The cards' readers: fourteen windows of the list (one not ordinary,
    # titles cut inside a character), then notifications of every level.
    cards = b"".join(entry(40 + i, 2 if i == 1 else 1, 0, 0, ("\u00e9" * 16 if i % 2 else "Karte {}".format(i)).encode()[:32],
                           0, b"app") for i in range(14))
    notes = [b"\x09Update installed", b"\x0aBattery low", b"\x0b" + "\u00fc".encode() * 47, b"\x07" + bytes(range(1, 31)),
             b"\x08" + b"x" * 91 + "\u4e2d".encode()]
    write("cards", "demo", cards + SECTION + b"\n".join(notes * 2))

    bar = read("sysroot/etc/taskbar.conf")
    write("taskbarconf", "demo-root", bar)
    write("taskbarconf", "crlf-pins", bar.replace(b"\n", b"\r\n") + b"pins= a b ,,../x,c\x01,d..e\r\nheight=1a2\r\n")

    # The tray clock: /etc/time.conf and /system/clock.stand (the offset
    # file's first byte also picks the clock settings).
    write("trayclock", "demo-root", read("sysroot/etc/time.conf"))
    write("trayclock", "offset-not-set", b"offset=60\r\nrule=eu\n" + SECTION + b"F")
    write("trayclock", "negative-cut", b"\x3f" + b"#" * 1010 + b"\noffset=-5\noffset=1440" + SECTION + b"T")

    # The tray popup's items file: the demo's, and one of every kind of line
    # (gallery, microphone, a tip cut inside a character, owners too long).
    write("trayitems", "demo-root", read("sysroot/etc/tray.items"))
    write("trayitems", "every-line", b"stats\nmic|1|0\nmpd|1a2|Music|x\r\n|3|x\nx\na|\n" + b"o" * 23 + b"|1|t\n"
          + b"long|7|" + b"t" * 61 + "\u00e9z\n".encode() + b"mail|7|New mail\nmail|7|again\n")

    # Links of /etc/a, /etc/b, /etc/c/d, /home/e, /f and /etc/g
    # (tests/fuzz/links_fuzz.cpp): a chain inside the root, a loop, a link
    # out of the root and one climbing out of it.
    write("links", "chain", SECTION.join([b"b", b"c/d", b"../../home/e", b"/f", b"/etc/g", b"../home/file"]))
    write("links", "loop", SECTION.join([b"b", b"a"]))
    write("links", "out", SECTION.join([b"@OUT/x"]))
    write("links", "climbing-out", SECTION.join([b"../../@NAME/x"]))
    write("links", "folder-and-dangling", SECTION.join([b"c/d", b"", b"/home", b"/home/none"]))


if __name__ == "__main__":
    main()

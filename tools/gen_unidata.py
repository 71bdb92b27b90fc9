#!/usr/bin/env python3
"""Generates lib/zel/text/unidata.{h,cpp}: the constant Unicode data of the
shaping table, the line-break table and the ranges of default-ignorable
and white-space code points, from one Unicode version's data files
(Debian's unicode-data, /usr/share/unicode).

Usage: tools/gen_unidata.py [UCD_DIR [OUT_DIR]]
"""
import os
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
OUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib", "zel", "text")
N = 0x110000

BIDI = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON",
        "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]
JOIN = ["U", "R", "L", "D", "C", "T"]
LB = ["AL", "BA", "BB", "BK", "CB", "CL", "CM", "CP", "CR", "EB", "EM", "EX", "GL", "H2", "H3",
      "HL", "HY", "ID", "IN", "IS", "JL", "JT", "JV", "LF", "NL", "NS", "NU", "OP", "PO", "PR",
      "QU", "RI", "SP", "SY", "WJ", "ZW", "ZWJ", "B2"]


def path(*p):
    return os.path.join(UCD, *p)


def aliases():
    """Long property value names -> short ones, per property."""
    out = {}
    for line in open(path("PropertyValueAliases.txt"), encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        f = [x.strip() for x in line.split(";")]
        d = out.setdefault(f[0], {})
        for name in f[1:]:
            d[name] = f[1]
    return out


ALIAS = aliases()


def cp_range(s):
    if ".." in s:
        a, b = s.split("..")
        return int(a, 16), int(b, 16)
    return int(s, 16), int(s, 16)


def load_property(fname, prop, default):
    """Fills every code point: the @missing lines in order, then the data."""
    vals = [default] * N
    amap = ALIAS.get(prop, {})
    lines = open(path(*fname), encoding="utf-8").read().splitlines()
    for line in lines:
        if line.startswith("# @missing:"):
            r, v = line[len("# @missing:"):].split(";")
            a, b = cp_range(r.strip())
            v = amap.get(v.strip(), v.strip())
            vals[a:b + 1] = [v] * (b - a + 1)
    for line in lines:
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        r, v = [x.strip() for x in line.split(";")[:2]]
        a, b = cp_range(r)
        v = amap.get(v, v)
        vals[a:b + 1] = [v] * (b - a + 1)
    return vals


def unicode_data():
    """Per code point: general category; decompositions of listed code points."""
    gc = ["Cn"] * N
    decomp = {}
    first = None
    for line in open(path("UnicodeData.txt"), encoding="utf-8"):
        f = line.rstrip("\n").split(";")
        cp = int(f[0], 16)
        if f[1].endswith(", First>"):
            first = cp
            continue
        if f[1].endswith(", Last>"):
            gc[first:cp + 1] = [f[2]] * (cp - first + 1)
            continue
        gc[cp] = f[2]
        if f[5]:
            decomp[cp] = f[5]
    return gc, decomp


def binary_property(fname, name):
    out = bytearray(N)
    for line in open(path(*fname), encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        r, v = [x.strip() for x in line.split(";")[:2]]
        if v == name:
            a, b = cp_range(r)
            out[a:b + 1] = b"\x01" * (b - a + 1)
    return out


def shape_table(gc, decomp):
    bidi = load_property(("extracted", "DerivedBidiClass.txt"), "bc", "L")
    join = load_property(("extracted", "DerivedJoiningType.txt"), "jt", "U")
    values = [BIDI.index(bidi[cp]) | (JOIN.index(join[cp]) << 5) for cp in range(N)]

    # Three stages: 512-blocks of 32 leaves of 16 values; identical leaves
    # and identical blocks are stored once.
    leaves, leaf_ix = [], {}
    blocks, block_ix = [], {}
    stage1 = []
    for b in range(N // 512):
        block = []
        for l in range(32):
            base = b * 512 + l * 16
            leaf = tuple(values[base:base + 16])
            if leaf not in leaf_ix:
                leaf_ix[leaf] = len(leaves)
                leaves.append(leaf)
            block.append(leaf_ix[leaf])
        block = tuple(block)
        if block not in block_ix:
            block_ix[block] = len(blocks)
            blocks.append(block)
        stage1.append(block_ix[block])
    assert len(blocks) <= 256 and len(leaves) <= 65536

    # Mirrors and brackets.
    mirror = {}
    for line in open(path("BidiMirroring.txt"), encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            a, b = [int(x.strip(), 16) for x in line.split(";")]
            mirror[a] = b
    brackets = {}
    for line in open(path("BidiBrackets.txt"), encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if line:
            a, b, t = [x.strip() for x in line.split(";")]
            brackets[int(a, 16)] = (int(b, 16), 1 if t == "o" else 2)
    pairs = []
    for cp in sorted(set(mirror) | set(brackets)):
        m = mirror.get(cp, 0)
        btype, canon = 0, 0
        if cp in brackets:
            assert brackets[cp][0] == m
            btype = brackets[cp][1]
            d = decomp.get(cp, "")
            if d and not d.startswith("<") and len(d.split()) == 1:
                canon = int(d, 16)
        pairs.append(cp | (m << 21) | (btype << 42) | (canon << 44))

    # Arabic presentation forms and two-letter ligatures.
    tags = {"<isolated>": 0, "<final>": 1, "<initial>": 2, "<medial>": 3}
    forms, ligs = {}, {}
    for cp in sorted(decomp):
        if not (0xFB50 <= cp <= 0xFDFF or 0xFE70 <= cp <= 0xFEFF):
            continue
        f = decomp[cp].split()
        if f[0] not in tags:
            continue
        tag, chars = tags[f[0]], [int(x, 16) for x in f[1:]]
        if len(chars) == 1 and 0x0600 <= chars[0] <= 0x06FF:
            forms.setdefault(chars[0], [0, 0, 0, 0])[tag] = cp
        elif len(chars) == 2 and tag < 2:
            ligs.setdefault((chars[0], chars[1]), [0, 0])[tag] = cp  # the higher code point wins
    form_words = []
    for letter in sorted(forms):
        f = forms[letter]
        form_words += [letter | (f[0] << 16) | (f[1] << 32) | (f[2] << 48), f[3]]
    lig_words = []
    for (a, b) in sorted(ligs, key=lambda k: (k[1] << 16) | k[0]):
        iso, fin = ligs[(a, b)]
        if iso and fin:
            lig_words.append(a | (b << 16) | (iso << 32) | (fin << 48))

    blob = bytearray()
    blob += bytes(stage1)
    off_stage2 = len(blob)
    for block in blocks:
        for v in block:
            blob += v.to_bytes(2, "little")
    off_leaves = len(blob)
    for leaf in leaves:
        blob += bytes(leaf)
    off_pairs = len(blob)
    for w in pairs:
        blob += w.to_bytes(8, "little")
    off_forms = len(blob)
    for w in form_words:
        blob += w.to_bytes(8, "little")
    off_ligs = len(blob)
    for w in lig_words:
        blob += w.to_bytes(8, "little")
    assert len(blob) % 8 == 0 and off_pairs % 8 == 0
    consts = {
        "SHAPE_STAGE2_OFFSET": off_stage2,
        "SHAPE_LEAVES_OFFSET": off_leaves,
        "SHAPE_PAIRS_OFFSET": off_pairs,
        "SHAPE_PAIR_COUNT": len(pairs),
        "SHAPE_FORMS_OFFSET": off_forms,
        "SHAPE_FORM_COUNT": len(form_words) // 2,
        "SHAPE_LIGATURES_OFFSET": off_ligs,
        "SHAPE_LIGATURE_COUNT": len(lig_words),
        "SHAPE_TABLE_BYTES": len(blob),
    }
    words = [int.from_bytes(blob[i:i + 8], "little") for i in range(0, len(blob), 8)]
    return consts, words


def linebreak_table(gc):
    lb = load_property(("extracted", "DerivedLineBreak.txt"), "lb", "XX")
    ea = load_property(("extracted", "DerivedEastAsianWidth.txt"), "ea", "N")
    pict = binary_property(("emoji", "emoji-data.txt"), "Extended_Pictographic")
    entries = []
    run = None  # [first, last, triple]
    for cp in range(N):
        c = lb[cp]
        if c in ("AI", "SG", "XX"):
            c = "AL"
        elif c == "SA":
            c = "CM" if gc[cp] in ("Mn", "Mc") else "AL"
        elif c == "CJ":
            c = "NS"
        triple = (LB.index(c), 1 if ea[cp] in ("F", "W", "H") else 0,
                  1 if pict[cp] and gc[cp] == "Cn" else 0)
        if run and run[2] == triple:
            run[1] = cp
            continue
        if run and run[2] != (0, 0, 0):
            entries.append(run)
        run = [cp, cp, triple]
    if run[2] != (0, 0, 0):
        entries.append(run)
    return [a | (b << 21) | (t[0] << 42) | (t[1] << 48) | (t[2] << 49) for a, b, t in entries]


def ranges(flags):
    """The runs of set code points as first | last << 21."""
    out, cp = [], 0
    while cp < N:
        if not flags[cp]:
            cp += 1
            continue
        first = cp
        while cp + 1 < N and flags[cp + 1]:
            cp += 1
        out.append(first | (cp << 21))
        cp += 1
    return out


def words_cpp(name, words):
    out = ["const std::uint64_t %s[%d] = {" % (name, len(words))]
    for i in range(0, len(words), 4):
        out.append("    " + " ".join("0x%016x," % w for w in words[i:i + 4]))
    out.append("};")
    return "\n".join(out)


def version():
    first = open(path("ReadMe.txt"), encoding="utf-8").read()
    for tok in first.split():
        if tok[:1].isdigit() and tok.count(".") == 2:
            return tok.rstrip(".")
    return "unknown"


def main():
    gc, decomp = unicode_data()
    consts, words = shape_table(gc, decomp)
    lb = linebreak_table(gc)
    ignorable = ranges(binary_property(("DerivedCoreProperties.txt",), "Default_Ignorable_Code_Point"))
    blank = ranges(binary_property(("PropList.txt",), "White_Space"))
    ver = version()
    head = ("// Generated by tools/gen_unidata.py from the Unicode %s data files.\n"
            "// Do not edit; run the generator instead.\n" % ver)
    about = ("//\n"
             "// The constant Unicode data of the text wing: the character table that\n"
             "// shaping and bidi read (bidi classes, joining types, bracket pairs and\n"
             "// mirrors, Arabic presentation forms and ligatures), the line-break\n"
             "// ranges and the ranges of the default-ignorable and the white-space\n"
             "// code points. The shape and linebreak modules copy the first two into\n"
             "// blocks of their own and answer the lookups, the glyph module the last\n"
             "// two; other code asks those modules:\n"
             "//\n"
             "//     shape::UnicodeTable* t = shape::unicode_table_create();\n"
             "//     linebreak::LineBreakTable* lb = linebreak::table_create();\n"
             "//     glyph::is_zero_width(0x200B);   // true: drawn as nothing\n")
    h = [head + about + "#pragma once\n#include <cstddef>\n#include <cstdint>\n\nnamespace unidata {\n"]
    for k, v in consts.items():
        h.append("inline constexpr std::size_t %s = %d;" % (k, v))
    h.append("inline constexpr std::size_t SHAPE_TABLE_WORDS = %d;" % len(words))
    h.append("inline constexpr std::size_t LINEBREAK_COUNT = %d;" % len(lb))
    h.append("inline constexpr std::size_t IGNORABLE_COUNT = %d;" % len(ignorable))
    h.append("inline constexpr std::size_t BLANK_COUNT = %d;" % len(blank))
    h.append("// The lowest default-ignorable code point.")
    h.append("inline constexpr std::uint32_t IGNORABLE_FIRST = 0x%X;" % (ignorable[0] & 0x1FFFFF))
    h.append("\n// The shaping table, section by section, as little-endian words.")
    h.append("extern const std::uint64_t SHAPE_TABLE[SHAPE_TABLE_WORDS];")
    h.append("// Line-break ranges: first | last << 21 | class << 42 | wide << 48 | pict << 49.")
    h.append("extern const std::uint64_t LINEBREAK[LINEBREAK_COUNT];")
    h.append("// Default_Ignorable_Code_Point and White_Space ranges, ascending:\n"
             "// first | last << 21.")
    h.append("extern const std::uint64_t IGNORABLE[IGNORABLE_COUNT];")
    h.append("extern const std::uint64_t BLANK[BLANK_COUNT];")
    h.append("\n} // namespace unidata\n")
    c = [head + '#include "zel/text/unidata.h"\n\nnamespace unidata {\n',
         words_cpp("SHAPE_TABLE", words), "", words_cpp("LINEBREAK", lb), "", words_cpp("IGNORABLE", ignorable),
         "", words_cpp("BLANK", blank), "\n} // namespace unidata\n"]
    with open(os.path.join(OUT, "unidata.h"), "w", encoding="utf-8") as f:
        f.write("\n".join(h))
    with open(os.path.join(OUT, "unidata.cpp"), "w", encoding="utf-8") as f:
        f.write("\n".join(c))


if __name__ == "__main__":
    main()

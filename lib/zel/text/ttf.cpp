/*
 * Opens a font held in memory, then turns characters into glyphs and glyphs into widths. open
 * walks the table directory once and keeps file offsets and header values in the FontFace; later
 * queries go back to the image through the checked readers, which give 0 out of range. glyph_index
 * asks cmap_lookup first and the fallback closure second, and advance_units follows the top byte
 * of the resulting id to the face that holds the glyph. The pixel functions at the end scale these
 * font units by size / upem. face_init has to come before open, which itself leaves the kern, GPOS
 * and cmap fields untouched when the file lacks those tables.
 */
#include "zel/text/ttf.h"

#include <cstring>

#include "zel/draw/geom.h"

// Faces, bounds-checked reads, the table directory, character maps and
// horizontal metrics. Outlines live in ttf_glyf.cpp, kerning in ttf_kern.cpp.
namespace ttf {

namespace {

// Where the fields read here lie (OpenType's field names in the comments).
// The offset table: numTables, then the table records from DIR_RECORDS.
constexpr std::uint64_t DIR_NUM_TABLES = 4;
// Also the size of the header before the records, which open uses as the smallest image worth
// reading.
constexpr std::uint64_t DIR_RECORDS = 12;
constexpr std::uint64_t DIR_RECORD_BYTES = 16; // tag, checksum, offset, length
constexpr std::uint64_t RECORD_OFFSET = 8, RECORD_LENGTH = 12;
// open accepts only these two versions, so 'OTTO' fonts with CFF outlines and 'ttcf' collections
// are refused.
constexpr std::uint32_t SFNT_TRUETYPE = 0x00010000; // sfntVersion 1.0
constexpr std::uint32_t SFNT_TRUE = 0x74727565;     // 'true', older Apple fonts
constexpr std::uint64_t HEAD_UNITS_PER_EM = 18;
constexpr std::uint64_t HEAD_INDEX_TO_LOC_FORMAT = 50;
constexpr std::uint64_t HHEA_ASCENDER = 4, HHEA_DESCENDER = 6, HHEA_LINE_GAP = 8;
constexpr std::uint64_t HHEA_NUMBER_OF_HMETRICS = 34;
constexpr std::uint64_t MAXP_NUM_GLYPHS = 4;
constexpr std::uint64_t HMTX_METRIC_BYTES = 4; // advanceWidth, lsb
// cmap: numTables, then encoding records of platform, encoding and offset.
constexpr std::uint64_t CMAP_NUM_TABLES = 2;
constexpr std::uint64_t CMAP_RECORDS = 4, CMAP_RECORD_BYTES = 8;
constexpr std::uint32_t PLATFORM_UNICODE = 0, PLATFORM_WINDOWS = 3;
constexpr std::uint32_t WINDOWS_SYMBOL = 0, WINDOWS_BMP = 1, WINDOWS_FULL = 10;
constexpr std::uint64_t F0_GLYPHS = 6; // glyphIdArray[256]
constexpr std::uint64_t F4_SEG_COUNT_X2 = 6;
constexpr std::uint64_t F4_END_CODES = 14;
// startCode follows endCode and a two-byte pad; idDelta and idRangeOffset
// follow it, each segCountX2 bytes long.
constexpr std::uint64_t F4_AFTER_PAD = 16;
constexpr std::uint64_t F6_FIRST_CODE = 6, F6_ENTRY_COUNT = 8, F6_GLYPHS = 10;
constexpr std::uint64_t F12_NUM_GROUPS = 12, F12_GROUPS = 16;
constexpr std::uint64_t F12_GROUP_BYTES = 12; // startCharCode, endCharCode, startGlyphID
constexpr std::uint64_t GROUP_END = 4, GROUP_GLYPH = 8;
constexpr double F2DOT14_ONE = 16384.0;

} // namespace

namespace {

// One record for all faces. Its members are plain integers, and even lookups on a const face write
// reads, so calls must not run concurrently.
struct State {
    std::uint32_t last_serial;
    std::uint64_t reads; // font values read through the checked readers
};
State g_ttf{0, 0};

} // namespace

// face_init and link_fallbacks store this address in place of null, so a face without a fallback
// still has a closure to call.
const FallbackGlyphFn NO_FALLBACK = {&no_fallback_glyph};

GlyphId no_fallback_glyph(std::uint32_t, std::uint32_t, const FallbackGlyphFn*) {
    return 0;
}

// Zeroing leaves ok and loaded clear and the table lengths at 0, meaning absent. The non-zero upem
// matters, because the pixel functions divide by it.
FontFace* face_init(FontFace* face) {
    std::memset(face, 0, sizeof *face);
    face->upem = DEFAULT_UPEM;
    face->ascender = DEFAULT_ASCENDER;
    face->descender = DEFAULT_DESCENDER;
    face->fallback_fn = &NO_FALLBACK;
    return face;
}

std::uint64_t reads() {
    return g_ttf.reads;
}

// The read is counted even when it is out of range, so reads() measures attempts and not bytes
// delivered.
std::uint32_t read_u8(const FontFace* face, std::uint64_t off) {
    ++g_ttf.reads;
    return off < face->length ? face->image[off] : 0;
}

std::uint32_t read_u16(const FontFace* face, std::uint64_t off) {
    ++g_ttf.reads;
    // Compares the bytes left instead of off + 2, which would wrap for an offset near 2^64 and
    // pass the test.
    if (off < face->length && face->length - off >= 2)
        return std::uint32_t(face->image[off]) << 8 | face->image[off + 1];
    // A half-present value keeps its present byte, the high one: the low
    // one lies at the end of the image or, from the last offset, wraps.
    return off < face->length ? std::uint32_t(face->image[off]) << 8 : 0;
}

// Narrowing to 16 bits before widening carries the sign over: 0xFF38 is 65336 unsigned and comes
// out as -200.
std::int32_t read_i16(const FontFace* face, std::uint64_t off) {
    return std::int32_t(std::int16_t(std::uint16_t(read_u16(face, off))));
}

// A value wholly inside the image counts as one read. Otherwise it is built from two halves: with
// length 10 and offset 7, bytes 7, 8 and 9 are kept and the lowest byte is 0.
std::uint32_t read_u32(const FontFace* face, std::uint64_t off) {
    if (off < face->length && face->length - off >= 4) {
        ++g_ttf.reads;
        const std::uint8_t* p = face->image + off;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }
    // The guard keeps off + 2 from wrapping round to the start of the image, where it would pick
    // up unrelated bytes.
    return read_u16(face, off) << 16 | (off > UINT64_MAX - 2 ? 0 : read_u16(face, off + 2));
}

// The raw value is signed with 14 fraction bits: 0x6000 is 24576 / 16384 = 1.5, and 0xC000 is
// -1.0.
double read_f2dot14(const FontFace* face, std::uint64_t off) {
    return double(read_i16(face, off)) / F2DOT14_ONE;
}

// The casts matter where char is signed, since read_u8 never gives a negative value. The first
// mismatch ends the comparison, so most records passed over cost few reads.
bool tag_is(const FontFace* face, std::uint64_t off, char c1, char c2, char c3, char c4) {
    return read_u8(face, off) == std::uint8_t(c1) && read_u8(face, off + 1) == std::uint8_t(c2) &&
           read_u8(face, off + 2) == std::uint8_t(c3) && read_u8(face, off + 3) == std::uint8_t(c4);
}

// Writes *off and *len only on success. The length is the one the file states and may run past the
// image, so it is no bound for direct access; go through the readers.
bool find_table(const FontFace* face, const char* tag, std::uint64_t* off, std::uint64_t* len) {
    std::uint32_t n = read_u16(face, DIR_NUM_TABLES);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint64_t rec = DIR_RECORDS + DIR_RECORD_BYTES * std::uint64_t(i);
        if (rec >= face->length) break; // the rest of the directory reads as zeros
        if (!tag_is(face, rec, tag[0], tag[1], tag[2], tag[3])) continue;
        std::uint64_t o = read_u32(face, rec + RECORD_OFFSET);
        // The first matching record decides, even when it points outside.
        if (o >= face->length) return false;
        *off = o;
        *len = read_u32(face, rec + RECORD_LENGTH);
        return true;
    }
    return false;
}

// For use once a face is open. open itself must call find_table, as ok is still 0 while it runs.
bool find_table_if_open(const FontFace* face, const char* tag, std::uint64_t* off, std::uint64_t* len) {
    return face->ok && find_table(face, tag, off, len);
}

// Scores the encoding records and keeps the best; on equal scores the earlier record stays,
// because only a higher score replaces it. The symbol case tests no format, so it is the one way a
// format 0 or 6 subtable gets chosen.
std::uint64_t choose_cmap(const FontFace* face, std::uint64_t cmap) {
    std::uint32_t n = read_u16(face, cmap + CMAP_NUM_TABLES);
    std::uint64_t best = 0;
    int best_score = 0;
    // Full Unicode first, then the Basic Multilingual Plane, then symbols.
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint64_t rec = cmap + CMAP_RECORDS + CMAP_RECORD_BYTES * std::uint64_t(i);
        if (rec >= face->length) break;
        std::uint32_t platform = read_u16(face, rec);
        std::uint32_t encoding = read_u16(face, rec + 2);
        // Record offsets count from the start of the cmap table; adding cmap makes this a file
        // offset, which is what cmap_sub holds.
        std::uint64_t sub = cmap + read_u32(face, rec + 4);
        std::uint32_t format = read_u16(face, sub);
        int score = 0;
        if (platform == PLATFORM_WINDOWS && encoding == WINDOWS_FULL && format == 12)
            score = 5;
        else if (platform == PLATFORM_UNICODE && format == 12)
            score = 4;
        else if (platform == PLATFORM_WINDOWS && encoding == WINDOWS_BMP && format == 4)
            score = 3;
        else if (platform == PLATFORM_UNICODE && format == 4)
            score = 3;
        else if (platform == PLATFORM_WINDOWS && encoding == WINDOWS_SYMBOL)
            score = 1;
        if (score > best_score) {
            best_score = score;
            best = sub;
        }
    }
    return best;
}

namespace {

// Binary search for the first segment whose end code is at least cp, which relies on ascending end
// codes. At most 32767 segments fit the 16-bit count, so it takes no more than 15 steps.
std::uint32_t cmap_format4(const FontFace* face, std::uint64_t sub, std::uint32_t cp) {
    if (cp > 0xFFFF) return 0;
    std::uint64_t seg_x2 = read_u16(face, sub + F4_SEG_COUNT_X2);
    std::uint64_t seg_count = seg_x2 / 2;
    std::uint64_t lo = 0, hi = seg_count;
    while (lo < hi) {
        std::uint64_t mid = lo + (hi - lo) / 2;
        if (read_u16(face, sub + F4_END_CODES + 2 * mid) < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= seg_count) return 0;
    std::uint64_t i = lo;
    std::uint32_t start = read_u16(face, sub + F4_AFTER_PAD + seg_x2 + 2 * i);
    // The search looked at end codes only, so cp may lie in the gap before this segment.
    if (cp < start) return 0;
    std::uint32_t delta = read_u16(face, sub + F4_AFTER_PAD + 2 * seg_x2 + 2 * i);
    // The position of the range value is kept because the value is a distance from its own place
    // in the file. With p = 200, range 8 and cp two past start, the glyph is read at 200 + 8 + 4 =
    // 212.
    std::uint64_t p = sub + F4_AFTER_PAD + 3 * seg_x2 + 2 * i;
    std::uint32_t range = read_u16(face, p);
    // The delta works modulo 65536, which lets it act as negative: cp 65 with delta 65508 gives
    // 65573, masked to glyph 37.
    if (range == 0) return (cp + delta) & 0xFFFF;
    std::uint32_t g = read_u16(face, p + range + 2 * std::uint64_t(cp - start));
    // A stored 0 means no glyph and must be caught before the delta is added, which would turn it
    // into some other glyph.
    if (g == 0) return 0;
    return (g + delta) & 0xFFFF;
}

// The same search over 32-bit groups, at most 32 steps whatever count the file claims. Glyphs run
// on within a group: if it starts at 0x1F600 with glyph 500, 0x1F602 gives 502. The sum may wrap
// or exceed the face; cmap_lookup filters that.
std::uint32_t cmap_format12(const FontFace* face, std::uint64_t sub, std::uint32_t cp) {
    std::uint64_t groups = read_u32(face, sub + F12_NUM_GROUPS);
    std::uint64_t lo = 0, hi = groups;
    while (lo < hi) {
        std::uint64_t mid = lo + (hi - lo) / 2;
        if (read_u32(face, sub + F12_GROUPS + F12_GROUP_BYTES * mid + GROUP_END) < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= groups) return 0;
    std::uint64_t g = sub + F12_GROUPS + F12_GROUP_BYTES * lo;
    std::uint32_t start = read_u32(face, g);
    if (cp < start) return 0;
    return read_u32(face, g + GROUP_GLYPH) + (cp - start);
}

} // namespace

std::uint32_t cmap_lookup(const FontFace* face, std::uint32_t cp) {
    if (!face->ok || face->cmap_sub == 0) return 0;
    // The flag has to be clear while open fills the table, or the table would be filled from
    // itself.
    if (cp < LOW_GLYPHS && face->low_glyphs_filled) return face->low_glyphs[cp];
    std::uint64_t sub = face->cmap_sub;
    std::uint32_t g = 0;
    switch (read_u16(face, sub)) {
    case 0:
        g = cp <= 255 ? read_u8(face, sub + F0_GLYPHS + cp) : 0;
        break;
    case 4:
        g = cmap_format4(face, sub, cp);
        break;
    case 6: {
        std::uint32_t first = read_u16(face, sub + F6_FIRST_CODE);
        std::uint32_t count = read_u16(face, sub + F6_ENTRY_COUNT);
        // Testing cp >= first beforehand keeps the unsigned difference from wrapping. With first
        // 32 and count 95, 126 is the last code covered.
        if (cp >= first && cp - first < count)
            g = read_u16(face, sub + F6_GLYPHS + 2 * std::uint64_t(cp - first));
        break;
    }
    case 12:
        g = cmap_format12(face, sub, cp);
        break;
    default:
        break;
    }
    // A result outside the face (a format-12 group can carry any 32-bit
    // value, even one with a face byte) is no glyph.
    return g < face->glyph_count ? g : 0;
}

// The fallback is asked only when the face's own map gives 0, so a glyph of its own takes
// precedence.
GlyphId glyph_index(FontFace* face, std::uint32_t cp) {
    if (face == nullptr) return 0;
    std::uint32_t g = cmap_lookup(face, cp);
    if (g != 0 || !face->fallbacks_linked || cp < FALLBACK_FROM || face->fallback_fn == nullptr) return g;
    return face->fallback_fn->fn(cp, face->upem, face->fallback_fn);
}

// The faces and the closure are kept by pointer and must outlive their use here. first answers to
// top byte 1 and second to 2, so fn must build its ids in that order.
void link_fallbacks(FontFace* face, FontFace* first, FontFace* second, const FallbackGlyphFn* fn) {
    face->fallback[0] = first;
    face->fallback[1] = second;
    face->fallback_fn = fn ? fn : &NO_FALLBACK;
    face->fallbacks_linked = 1;
}

// For example, 0x02000005 names glyph 5 of fallback[1]. Top byte 0 gives null, so callers handle
// the face's own glyphs themselves.
FontFace* fallback_face(const FontFace* face, GlyphId glyph) {
    std::uint32_t top = glyph >> GLYPH_FACE_SHIFT;
    if (top == 1) return face->fallback[0];
    if (top == 2) return face->fallback[1];
    return nullptr;
}

bool open(FontFace* face, const std::uint8_t* image, std::uint64_t length) {
    // The increment comes first, so serials start at 1, and 0 is skipped when the counter wraps. A
    // failed open uses up a serial too.
    if (++g_ttf.last_serial == 0) ++g_ttf.last_serial;
    face->serial = g_ttf.last_serial;
    face->image = image;
    face->length = image ? length : 0;
    // Stays 0 until all required tables are found, so after a failed open lookups answer 0 even
    // though some fields were already overwritten.
    face->ok = 0;
    if (face->length < DIR_RECORDS) return false;
    std::uint32_t version = read_u32(face, 0);
    if (version != SFNT_TRUETYPE && version != SFNT_TRUE) return false;

    std::uint64_t off = 0, len = 0;
    if (!find_table(face, "head", &off, &len)) return false;
    face->upem = read_u16(face, off + HEAD_UNITS_PER_EM);
    // Later scaling divides by this value.
    if (face->upem == 0) face->upem = DEFAULT_UPEM;
    face->loca_format = read_i16(face, off + HEAD_INDEX_TO_LOC_FORMAT);

    if (!find_table(face, "hhea", &off, &len)) return false;
    face->ascender = read_i16(face, off + HHEA_ASCENDER);
    // The file stores depths below the baseline as negative numbers; the face keeps them positive,
    // so -200 becomes 200.
    face->descender = -read_i16(face, off + HHEA_DESCENDER);
    face->line_gap = read_i16(face, off + HHEA_LINE_GAP);
    face->num_hmetrics = read_u16(face, off + HHEA_NUMBER_OF_HMETRICS);

    if (!find_table(face, "maxp", &off, &len)) return false;
    face->glyph_count = read_u16(face, off + MAXP_NUM_GLYPHS);

    if (!find_table(face, "hmtx", &face->hmtx_off, &face->hmtx_len)) return false;

    std::uint64_t loca_off = 0, loca_len = 0, glyf_off = 0, glyf_len = 0;
    bool loca = find_table(face, "loca", &loca_off, &loca_len);
    bool glyf = find_table(face, "glyf", &glyf_off, &glyf_len);
    if (loca && glyf) {
        face->loca_off = loca_off;
        face->loca_len = loca_len;
        face->glyf_off = glyf_off;
        face->glyf_len = glyf_len;
    } else {
        // Bitmap-only faces map characters and have advances, but draw
        // nothing; their bitmaps are never read.
        if (!find_table(face, "CBDT", &off, &len)) return false;
        // Clears the lengths so that the face counts as having no outlines.
        face->loca_len = 0;
        face->glyf_len = 0;
    }

    if (find_table(face, "kern", &off, &len)) {
        face->kern_off = off;
        face->kern_len = len;
    }
    if (find_table(face, "GPOS", &off, &len)) {
        face->gpos_off = off;
        face->gpos_len = len;
        collect_kern_lookups(face);
    }
    // Runs outside the GPOS branch because a face with only a kern table needs its list as well,
    // and after collect_kern_lookups, whose result it builds on.
    collect_kern_subtables(face);
    if (find_table(face, "cmap", &off, &len)) face->cmap_sub = choose_cmap(face, off);

    // Must be set before the loop below, since cmap_lookup answers 0 for a face that is not ok. A
    // 0 stored for 160..255 still reaches the fallback in glyph_index, so fallbacks may be linked
    // after opening.
    face->ok = 1;
    face->low_glyphs_filled = 0;
    for (std::uint32_t c = 0; c < LOW_GLYPHS; ++c)
        face->low_glyphs[c] = glyph_index(face, c);
    face->low_glyphs_filled = 1;
    return true;
}

// Resolves one level of fallback: the id is masked to a plain index, which is then looked up in
// the other face's metrics.
std::uint32_t advance_units(const FontFace* face, GlyphId glyph) {
    if (face == nullptr) return 0;
    if (glyph > GLYPH_INDEX_MASK) {
        const FontFace* other = fallback_face(face, glyph);
        if (other == nullptr) return 0;
        face = other;
        glyph &= GLYPH_INDEX_MASK;
    }
    if (!face->ok || face->num_hmetrics == 0) return 0;
    // Glyphs beyond the last metric share its advance, as in monospaced fonts: with 3 metrics,
    // glyph 10 uses entry 2, at hmtx_off + 8. The zero test above keeps the subtraction from
    // wrapping.
    std::uint64_t g = glyph < face->num_hmetrics ? glyph : face->num_hmetrics - 1;
    return read_u16(face, face->hmtx_off + HMTX_METRIC_BYTES * g);
}

std::uint32_t face_upem(const FontFace* face) {
    return face->upem;
}
std::int32_t face_ascender(const FontFace* face) {
    return face->ascender;
}
std::int32_t face_descender(const FontFace* face) {
    return face->descender;
}

// Tests loaded, which open does not set; a face that was merely opened gets the default metrics
// from the functions below.
bool face_is_loaded(const FontFace* face) {
    return face != nullptr && face->loaded;
}
FontFace* face_self(FontFace* face) {
    return face;
}

double units_per_em(const FontFace* face) {
    return face_is_loaded(face) ? double(face->upem) : double(DEFAULT_UPEM);
}

// With ascender 1900, upem 2048 and size 16 the value is 14.84 before rounding; without a loaded
// face it is 0.8 * 16 = 12.8.
double ascent_px(const FontFace* face, double size) {
    if (!face_is_loaded(face)) return geom::round_half_up(DEFAULT_ASCENT * size);
    return geom::round_half_up(double(face->ascender) * size / double(face->upem));
}

double descent_px(const FontFace* face, double size) {
    if (!face_is_loaded(face)) return geom::round_half_up(DEFAULT_DESCENT * size);
    return geom::round_half_up(double(face->descender) * size / double(face->upem));
}

double advance_px(FontFace* face, std::uint32_t cp, double size) {
    if (!face_is_loaded(face)) return size;
    return double(advance_units(face, glyph_index(face, cp))) * size / double(face->upem);
}

// has_kerning is tested first to spare faces without kerning both glyph lookups. A value of -100
// at size 20 and upem 1000 gives -2 pixels.
double kern_px(FontFace* face, std::uint32_t cp, std::uint32_t next, double size) {
    if (!face_is_loaded(face) || !has_kerning(face)) return 0.0;
    std::int32_t k = kern_glyphs(face, glyph_index(face, cp), glyph_index(face, next));
    return double(k) * size / double(face->upem);
}

} // namespace ttf

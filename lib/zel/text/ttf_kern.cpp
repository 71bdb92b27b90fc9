/*
 * Finds the horizontal adjustment for a pair of glyphs in one face, in the font's own unscaled
 * units. Two collecting passes prepare the face: collect_kern_lookups builds the list of lookup
 * indices, and collect_kern_subtables, which reads that list and so must run second, turns both
 * tables into arrays of subtable offsets. A query through kern_glyphs then walks only those
 * arrays: kern_table_value first, and gpos_kern when that gives zero. gpos_kern asks
 * pair_pos_value about one subtable at a time, which in turn relies on the coverage and class
 * searches.
 */
#include "zel/text/ttf.h"

#include <algorithm>

// Pair kerning: the classic kern table first, then the GPOS pair
// adjustments of the face's 'kern' feature, collected once at open.
namespace ttf {

namespace {

// ValueRecord format bits before XAdvance: XPlacement, YPlacement.
constexpr std::uint32_t X_PLACEMENT = 0x0001, Y_PLACEMENT = 0x0002, X_ADVANCE = 0x0004;
// Coverage and class-definition tables: a format, then a count, then
// glyphs or range records (start, end, value).
constexpr std::uint64_t TABLE_COUNT = 2, TABLE_ENTRIES = 4, RANGE_BYTES = 6;
// Class definitions of format 1 differ from the layout above: the first glyph comes before the
// count, then one class for each consecutive glyph.
constexpr std::uint64_t CLASS1_START = 2, CLASS1_COUNT = 4, CLASS1_VALUES = 6;
// kern: version, nTables, then subtables of version, length, coverage.
constexpr std::uint64_t KERN_N_TABLES = 2, KERN_SUBTABLES = 4;
constexpr std::uint64_t SUB_LENGTH = 2, SUB_COVERAGE = 4, SUB_N_PAIRS = 6;
constexpr std::uint32_t COVERAGE_HORIZONTAL = 1;
constexpr std::uint32_t COVERAGE_FORMAT_SHIFT = 8;      // the high byte: the subtable format
// Offsets 8 to 13 hold three binary-search hints, which are skipped because the search works from
// the pair count alone.
constexpr std::uint64_t SUB_PAIRS = 14, PAIR_BYTES = 6; // left, right, value
constexpr std::uint64_t PAIR_VALUE = 4;
// GPOS header: version, then the offsets of the script, feature and lookup lists.
constexpr std::uint64_t GPOS_FEATURE_LIST = 6, GPOS_LOOKUP_LIST = 8;
// A feature record is a four-byte tag and a 16-bit offset counted from the start of the feature
// list.
constexpr std::uint64_t FEATURE_RECORDS = 2, FEATURE_RECORD_BYTES = 6, FEATURE_OFFSET = 4;
constexpr std::uint64_t FEATURE_INDEX_COUNT = 2, FEATURE_INDICES = 4;
constexpr std::uint64_t LOOKUP_OFFSETS = 2;
constexpr std::uint64_t LOOKUP_SUB_COUNT = 4, LOOKUP_SUBTABLES = 6;
constexpr std::uint32_t LOOKUP_PAIR = 2, LOOKUP_EXTENSION = 9;
// The extension offset is 32 bits wide and counts from the extension subtable itself, not from the
// lookup.
constexpr std::uint64_t EXTENSION_TYPE = 2, EXTENSION_OFFSET = 4;
// PairPos subtables: format, coverage, valueFormat1, valueFormat2, then the
// pair sets (format 1) or the class definitions and counts (format 2).
constexpr std::uint64_t PAIR_COVERAGE = 2, PAIR_VALUE_FORMAT1 = 4, PAIR_VALUE_FORMAT2 = 6;
constexpr std::uint64_t PAIR_SETS = 10;
constexpr std::uint64_t PAIR_CLASS_DEF1 = 8, PAIR_CLASS_DEF2 = 10;
constexpr std::uint64_t PAIR_CLASS1_COUNT = 12, PAIR_CLASS2_COUNT = 14, PAIR_CLASS_RECORDS = 16;

// Coverage and class tables of format 2 hold count ranges (start, end,
// value) sorted by glyph: the record whose range holds glyph, or 0.
std::uint64_t find_range(const FontFace* face, std::uint64_t table, std::uint64_t count, GlyphId glyph) {
    // The candidates are the half-open span lo to hi, so a count of 0 skips the loop. Both ends of
    // a range are inclusive.
    std::uint64_t lo = 0, hi = count;
    while (lo < hi) {
        std::uint64_t mid = lo + (hi - lo) / 2;
        std::uint64_t rec = table + TABLE_ENTRIES + RANGE_BYTES * mid;
        if (glyph < read_u16(face, rec))
            hi = mid;
        else if (glyph > read_u16(face, rec + 2))
            lo = mid + 1;
        else
            return rec;
    }
    // A record lies at least TABLE_ENTRIES past its table, which leaves 0 free to mean that no
    // range matched.
    return 0;
}

// A subtable met again in its lookup answers as it did the first time, when
// the query went on past it: it can add nothing. Drops the later ones of
// the subtables from first on (all of one lookup), keeping their order.
void drop_repeats(FontFace* face, std::uint32_t first) {
    // The order and repeat arrays below hold MAX_GPOS_SUBTABLES entries. The caller's limit on
    // subtables tried keeps n within that.
    const std::uint32_t n = face->kern_pair_sub_count - first;
    if (n < 2) return;
    std::uint64_t* subs = face->kern_pair_subs + first;
    std::uint32_t order[MAX_GPOS_SUBTABLES];
    for (std::uint32_t k = 0; k < n; ++k)
        order[k] = k;
    // Sorting positions by offset, then by position, puts equal offsets side by side with the
    // earliest first. Offsets 900, 400, 900 give the order 1, 0, 2, so only position 2 is marked
    // and 900, 400 remain.
    std::sort(order, order + n, [&](std::uint32_t a, std::uint32_t b) {
        return subs[a] != subs[b] ? subs[a] < subs[b] : a < b;
    });
    bool repeat[MAX_GPOS_SUBTABLES] = {};
    for (std::uint32_t k = 1; k < n; ++k)
        if (subs[order[k]] == subs[order[k - 1]]) repeat[order[k]] = true;
    // Compacting in place works because kept never passes k. kern_pair_lookup needs no matching
    // move, as its entries from first on all hold the same lookup number.
    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < n; ++k)
        if (!repeat[k]) subs[kept++] = subs[k];
    face->kern_pair_sub_count = first + kept;
}

} // namespace

// Each set bit in the low byte stands for one 16-bit field, so format 0x0005 takes 4 bytes and
// format 0 takes none.
std::uint32_t value_record_size(std::uint32_t format) {
    return 2 * std::uint32_t(__builtin_popcount(format & 0xFF));
}

// Only the fields named in the format are stored, in bit order. With format 0x0005 the advance
// follows one placement word and is read at rec + 2.
std::int32_t value_x_advance(const FontFace* face, std::uint32_t format, std::uint64_t rec) {
    if (!(format & X_ADVANCE)) return 0;
    if (format & X_PLACEMENT) rec += 2;
    if (format & Y_PLACEMENT) rec += 2;
    return read_i16(face, rec);
}

// Returns the glyph's position in coverage order, which format 1 pair subtables use to pick a pair
// set, or -1 when the glyph is not covered. Both formats are searched by halves and depend on
// entries sorted by glyph.
std::int64_t coverage_index(const FontFace* face, std::uint64_t coverage, GlyphId glyph) {
    std::uint32_t format = read_u16(face, coverage);
    std::uint64_t count = read_u16(face, coverage + TABLE_COUNT);
    if (format == 1) {
        std::uint64_t lo = 0, hi = count;
        while (lo < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            std::uint32_t g = read_u16(face, coverage + TABLE_ENTRIES + 2 * mid);
            if (g == glyph) return std::int64_t(mid);
            if (g < glyph)
                lo = mid + 1;
            else
                hi = mid;
        }
        return -1;
    }
    if (format == 2) {
        std::uint64_t rec = find_range(face, coverage, count, glyph);
        // A range stores the index of its first glyph: for glyphs 40 to 50 with value 7, glyph 43
        // gives 7 + 3 = 10. find_range has ensured glyph is not below the start, so the unsigned
        // difference cannot wrap.
        return rec ? std::int64_t(read_u16(face, rec + 4)) + (glyph - read_u16(face, rec)) : -1;
    }
    return -1;
}

// A glyph that is not listed belongs to class 0, which is a real class with its own records and
// not a failure.
std::uint32_t class_of(const FontFace* face, std::uint64_t classdef, GlyphId glyph) {
    std::uint32_t format = read_u16(face, classdef);
    if (format == 1) {
        std::uint32_t start = read_u16(face, classdef + CLASS1_START);
        std::uint32_t count = read_u16(face, classdef + CLASS1_COUNT);
        // The comparison with start must come first, since the unsigned subtraction would wrap for
        // a smaller glyph.
        if (glyph >= start && glyph - start < count)
            return read_u16(face, classdef + CLASS1_VALUES + 2 * std::uint64_t(glyph - start));
        return 0;
    }
    if (format == 2) {
        std::uint64_t rec = find_range(face, classdef, read_u16(face, classdef + TABLE_COUNT), glyph);
        if (rec) return read_u16(face, rec + 4);
    }
    return 0;
}

std::int32_t kern_table_value(const FontFace* face, GlyphId left, GlyphId right) {
    // Left 5 and right 7 make 0x00050007, so one comparison orders by left glyph and then by
    // right. The right index must fit in 16 bits, or it would spill into the left half.
    std::uint64_t key = std::uint64_t(left) << 16 | right; // as a pair's first four bytes read
    for (std::uint32_t i = 0; i < face->kern_table_sub_count; ++i) {
        const std::uint64_t sub = face->kern_table_subs[i];
        std::uint64_t lo = 0, hi = read_u16(face, sub + SUB_N_PAIRS);
        while (lo < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            std::uint64_t rec = sub + SUB_PAIRS + PAIR_BYTES * mid;
            std::uint64_t k = std::uint64_t(read_u32(face, rec));
            // The first subtable holding the pair decides, even when its value is 0; later
            // subtables are not added.
            if (k == key) return read_i16(face, rec + PAIR_VALUE);
            if (k < key)
                lo = mid + 1;
            else
                hi = mid;
        }
    }
    return 0;
}

// Several features can carry the kern tag, for different scripts or languages. Their lookup
// indices are merged into one ascending list without duplicates, the order in which OpenType
// applies lookups.
void collect_kern_lookups(FontFace* face) {
    face->kern_lookup_count = 0;
    std::uint64_t gpos = face->gpos_off;
    if (read_u16(face, gpos) != 1) return;
    std::uint64_t features = gpos + read_u16(face, gpos + GPOS_FEATURE_LIST);
    std::uint32_t count = read_u16(face, features);
    // Bounded work: a crafted table can repeat one index over billions of
    // feature and index pairs without ever filling the list.
    std::uint32_t reads = 0;
    for (std::uint32_t i = 0; i < count && face->kern_lookup_count < MAX_KERN_LOOKUPS; ++i) {
        std::uint64_t rec = features + FEATURE_RECORDS + FEATURE_RECORD_BYTES * std::uint64_t(i);
        if (!tag_is(face, rec, 'k', 'e', 'r', 'n')) continue;
        std::uint64_t feature = features + read_u16(face, rec + FEATURE_OFFSET);
        std::uint32_t n = read_u16(face, feature + FEATURE_INDEX_COUNT);
        for (std::uint32_t j = 0; j < n; ++j) {
            if (face->kern_lookup_count >= MAX_KERN_LOOKUPS || reads >= MAX_KERN_INDEX_READS) return;
            // Counted before the duplicate test, so repeated indices use up the limit too.
            ++reads;
            std::uint32_t index = read_u16(face, feature + FEATURE_INDICES + 2 * std::uint64_t(j));
            std::uint32_t at = 0;
            while (at < face->kern_lookup_count && face->kern_lookups[at] < index)
                ++at;
            if (at < face->kern_lookup_count && face->kern_lookups[at] == index) continue;
            // Opens a slot from the top down so no entry is overwritten before it moves. Inserting
            // 5 into 3, 8 finds at = 1, shifts 8 to slot 2 and leaves 3, 5, 8.
            for (std::uint32_t k = face->kern_lookup_count; k > at; --k)
                face->kern_lookups[k] = face->kern_lookups[k - 1];
            face->kern_lookups[at] = index;
            ++face->kern_lookup_count;
        }
    }
}

// True means this subtable settles the pair, possibly with 0, and the rest of its lookup must be
// skipped. False leaves value untouched and lets the next subtable try.
bool pair_pos_value(const FontFace* face, std::uint64_t sub, GlyphId left, GlyphId right,
                    std::int32_t* value) {
    std::uint32_t format = read_u16(face, sub);
    std::uint64_t coverage = sub + read_u16(face, sub + PAIR_COVERAGE);
    std::uint32_t vf1 = read_u16(face, sub + PAIR_VALUE_FORMAT1);
    std::uint32_t vf2 = read_u16(face, sub + PAIR_VALUE_FORMAT2);
    std::int64_t ci = coverage_index(face, coverage, left);
    if (ci < 0) return false;
    std::uint64_t size1 = value_record_size(vf1), size2 = value_record_size(vf2);
    if (format == 1) {
        std::uint64_t set = sub + read_u16(face, sub + PAIR_SETS + 2 * std::uint64_t(ci));
        // Only the left glyph's advance is used, but the second value record still counts towards
        // the stride. With vf1 0x0004 and vf2 0 a record is 4 bytes, so record 2 starts at set + 2
        // + 8.
        std::uint64_t rec_size = 2 + size1 + size2; // secondGlyph and the two value records
        std::uint64_t lo = 0, hi = read_u16(face, set);
        while (lo < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            std::uint64_t rec = set + 2 + rec_size * mid;
            std::uint32_t second = read_u16(face, rec);
            if (second == right) {
                *value = value_x_advance(face, vf1, rec + 2);
                return true;
            }
            if (second < right)
                lo = mid + 1;
            else
                hi = mid;
        }
        // A covered left glyph without this right glyph is still no answer, so a later class-based
        // subtable can supply the general value.
        return false;
    }
    if (format == 2) {
        std::uint64_t c1 = class_of(face, sub + read_u16(face, sub + PAIR_CLASS_DEF1), left);
        std::uint64_t c2 = class_of(face, sub + read_u16(face, sub + PAIR_CLASS_DEF2), right);
        std::uint64_t n1 = read_u16(face, sub + PAIR_CLASS1_COUNT);
        std::uint64_t n2 = read_u16(face, sub + PAIR_CLASS2_COUNT);
        if (c1 >= n1 || c2 >= n2) {
            *value = 0;
            return true;
        }
        // Records form a matrix with a row per left class. With n2 = 5, classes 2 and 3 select
        // record 2 * 5 + 3 = 13; at 2 bytes each it lies 16 + 26 = 42 bytes into the subtable.
        std::uint64_t rec = sub + PAIR_CLASS_RECORDS + (size1 + size2) * (c1 * n2 + c2);
        *value = value_x_advance(face, vf1, rec);
        return true;
    }
    return false;
}

void collect_kern_subtables(FontFace* face) {
    face->kern_table_sub_count = 0;
    face->kern_pair_sub_count = 0;
    if (face->kern_len != 0) {
        std::uint32_t n = read_u16(face, face->kern_off + KERN_N_TABLES);
        if (n > MAX_KERN_SUBTABLES) n = MAX_KERN_SUBTABLES;
        std::uint64_t sub = face->kern_off + KERN_SUBTABLES;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t length = read_u16(face, sub + SUB_LENGTH);
            std::uint32_t coverage = read_u16(face, sub + SUB_COVERAGE);
            // Horizontal format-0 subtables with pairs only.
            if ((coverage & COVERAGE_HORIZONTAL) && (coverage >> COVERAGE_FORMAT_SHIFT) == 0 &&
                read_u16(face, sub + SUB_N_PAIRS) != 0)
                face->kern_table_subs[face->kern_table_sub_count++] = sub;
            // A zero length would leave sub in place and record the same subtable again on each
            // remaining turn.
            if (length == 0) break;
            sub += length;
        }
    }
    if (face->kern_lookup_count == 0) return;
    std::uint64_t gpos = face->gpos_off;
    std::uint64_t list = gpos + read_u16(face, gpos + GPOS_LOOKUP_LIST);
    std::uint32_t lookups = read_u16(face, list);
    std::uint32_t tried = 0; // subtables over all lookups, as a pair query would walk them
    for (std::uint32_t i = 0; i < face->kern_lookup_count; ++i) {
        std::uint32_t index = face->kern_lookups[i];
        // An index past the end of the lookup list has no offset to read and is passed over.
        if (index >= lookups) continue;
        std::uint64_t lookup = list + read_u16(face, list + LOOKUP_OFFSETS + 2 * std::uint64_t(index));
        std::uint32_t type = read_u16(face, lookup);
        std::uint32_t subs = read_u16(face, lookup + LOOKUP_SUB_COUNT);
        const std::uint32_t first = face->kern_pair_sub_count;
        for (std::uint32_t j = 0; j < subs && tried < MAX_GPOS_SUBTABLES; ++j) {
            // Rejected subtables count as well, which bounds the work over all lookups and keeps
            // kern_pair_sub_count within MAX_GPOS_SUBTABLES.
            ++tried;
            std::uint64_t sub = lookup + read_u16(face, lookup + LOOKUP_SUBTABLES + 2 * std::uint64_t(j));
            std::uint32_t real = type;
            if (type == LOOKUP_EXTENSION) {
                // The wrapped type is read before sub moves on to the wrapped subtable, as both
                // fields belong to the extension.
                real = read_u16(face, sub + EXTENSION_TYPE);
                sub += read_u32(face, sub + EXTENSION_OFFSET);
            }
            if (real != LOOKUP_PAIR) continue;
            // pair_pos_value would return false for every pair on the subtables dropped here, so
            // leaving them out changes no result.
            const std::uint32_t format = read_u16(face, sub);
            const std::uint64_t coverage = sub + read_u16(face, sub + PAIR_COVERAGE);
            const std::uint32_t coverage_format = read_u16(face, coverage);
            if ((format != 1 && format != 2) || (coverage_format != 1 && coverage_format != 2) ||
                read_u16(face, coverage + TABLE_COUNT) == 0)
                continue;
            face->kern_pair_subs[face->kern_pair_sub_count] = sub;
            // Stores the position in kern_lookups, not the font's lookup index. gpos_kern uses it
            // only to tell which entries belong together.
            face->kern_pair_lookup[face->kern_pair_sub_count] = std::uint8_t(i);
            ++face->kern_pair_sub_count;
        }
        // Run once per lookup, because the same subtable reached through two different lookups has
        // to count in both.
        drop_repeats(face, first);
    }
}

// Within a lookup the first subtable to answer wins, and the answers of separate lookups add up.
// If lookup 0 answers -40 and lookup 1 answers 10, the result is -30.
std::int32_t gpos_kern(const FontFace* face, GlyphId left, GlyphId right) {
    std::int32_t sum = 0;
    // Lookup positions stay below MAX_KERN_LOOKUPS, so the initial value matches none. Remembering
    // a single lookup is enough because the entries of each one are adjacent.
    std::uint32_t found = MAX_KERN_LOOKUPS; // the lookup that already answered
    for (std::uint32_t k = 0; k < face->kern_pair_sub_count; ++k) {
        const std::uint32_t lookup = face->kern_pair_lookup[k];
        if (lookup == found) continue;
        std::int32_t v = 0;
        if (pair_pos_value(face, face->kern_pair_subs[k], left, right, &v)) {
            sum += v;
            found = lookup;
        }
    }
    return sum;
}

std::int32_t kern_glyphs(const FontFace* face, GlyphId left, GlyphId right) {
    if (face == nullptr || !face->ok) return 0;
    // The tables are indexed by this face's own glyphs, so a pair with face bits set in either id
    // gets no kerning.
    if ((left >> GLYPH_FACE_SHIFT) != 0 || (right >> GLYPH_FACE_SHIFT) != 0) return 0;
    std::int32_t v = kern_table_value(face, left, right);
    // Zero covers both a missing pair and one stored as 0; either way GPOS is consulted. A nonzero
    // value is final and the two sources are never summed.
    if (v != 0) return v;
    return gpos_kern(face, left, right);
}

// Tells only that a kern table or kern lookups exist. It can be true although no subtable was
// usable and every pair yields 0.
bool has_kerning(const FontFace* face) {
    return face != nullptr && (face->kern_len != 0 || face->kern_lookup_count != 0);
}

} // namespace ttf

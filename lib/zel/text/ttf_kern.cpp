#include "zel/text/ttf.h"

// Pair kerning: the classic kern table first, then the GPOS pair
// adjustments of the face's 'kern' feature, collected once at open.
namespace ttf {

std::uint32_t value_record_size(std::uint32_t format) {
    return 2 * std::uint32_t(__builtin_popcount(format & 0xFF));
}

std::int32_t value_x_advance(const FontFace* face, std::uint32_t format, std::uint64_t rec) {
    if (!(format & 0x0004)) return 0;
    if (format & 0x0001) rec += 2;
    if (format & 0x0002) rec += 2;
    return read_i16(face, rec);
}

std::int64_t coverage_index(const FontFace* face, std::uint64_t coverage, GlyphId glyph) {
    std::uint32_t format = read_u16(face, coverage);
    std::uint64_t count = read_u16(face, coverage + 2);
    if (format == 1) {
        std::uint64_t lo = 0, hi = count;
        while (lo < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            std::uint32_t g = read_u16(face, coverage + 4 + 2 * mid);
            if (g == glyph) return std::int64_t(mid);
            if (g < glyph) lo = mid + 1;
            else hi = mid;
        }
        return -1;
    }
    if (format == 2) {
        std::uint64_t lo = 0, hi = count;
        while (lo < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            std::uint64_t rec = coverage + 4 + 6 * mid;
            std::uint32_t start = read_u16(face, rec);
            std::uint32_t end = read_u16(face, rec + 2);
            if (glyph < start) hi = mid;
            else if (glyph > end) lo = mid + 1;
            else return std::int64_t(read_u16(face, rec + 4)) + (glyph - start);
        }
        return -1;
    }
    return -1;
}

std::uint32_t class_of(const FontFace* face, std::uint64_t classdef, GlyphId glyph) {
    std::uint32_t format = read_u16(face, classdef);
    if (format == 1) {
        std::uint32_t start = read_u16(face, classdef + 2);
        std::uint32_t count = read_u16(face, classdef + 4);
        if (glyph >= start && glyph - start < count)
            return read_u16(face, classdef + 6 + 2 * std::uint64_t(glyph - start));
        return 0;
    }
    if (format == 2) {
        std::uint64_t lo = 0, hi = read_u16(face, classdef + 2);
        while (lo < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            std::uint64_t rec = classdef + 4 + 6 * mid;
            std::uint32_t start = read_u16(face, rec);
            std::uint32_t end = read_u16(face, rec + 2);
            if (glyph < start) hi = mid;
            else if (glyph > end) lo = mid + 1;
            else return read_u16(face, rec + 4);
        }
    }
    return 0;
}

std::int32_t kern_table_value(const FontFace* face, GlyphId left, GlyphId right) {
    if (face->kern_len == 0) return 0;
    std::uint32_t n = read_u16(face, face->kern_off + 2);
    if (n > MAX_KERN_SUBTABLES) n = MAX_KERN_SUBTABLES;
    std::uint64_t key = std::uint64_t(left) << 16 | right;
    std::uint64_t sub = face->kern_off + 4;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t length = read_u16(face, sub + 2);
        std::uint32_t coverage = read_u16(face, sub + 4);
        if ((coverage & 1) && (coverage >> 8) == 0) {
            std::uint64_t lo = 0, hi = read_u16(face, sub + 6);
            while (lo < hi) {
                std::uint64_t mid = lo + (hi - lo) / 2;
                std::uint64_t rec = sub + 14 + 6 * mid;
                std::uint64_t k = std::uint64_t(read_u32(face, rec));
                if (k == key) return read_i16(face, rec + 4);
                if (k < key) lo = mid + 1;
                else hi = mid;
            }
        }
        if (length == 0) break;
        sub += length;
    }
    return 0;
}

void collect_kern_lookups(FontFace* face) {
    face->kern_lookup_count = 0;
    std::uint64_t gpos = face->gpos_off;
    if (read_u16(face, gpos) != 1) return;
    std::uint64_t features = gpos + read_u16(face, gpos + 6);
    std::uint32_t count = read_u16(face, features);
    // Bounded work: a crafted table can repeat one index over billions of
    // feature and index pairs without ever filling the list.
    std::uint32_t reads = 0;
    for (std::uint32_t i = 0; i < count && face->kern_lookup_count < MAX_KERN_LOOKUPS; ++i) {
        std::uint64_t rec = features + 2 + 6 * std::uint64_t(i);
        if (!tag_is(face, rec, 'k', 'e', 'r', 'n')) continue;
        std::uint64_t feature = features + read_u16(face, rec + 4);
        std::uint32_t n = read_u16(face, feature + 2);
        for (std::uint32_t j = 0; j < n; ++j) {
            if (face->kern_lookup_count >= MAX_KERN_LOOKUPS || reads >= MAX_KERN_INDEX_READS)
                return;
            ++reads;
            std::uint32_t index = read_u16(face, feature + 4 + 2 * std::uint64_t(j));
            std::uint32_t at = 0;
            while (at < face->kern_lookup_count && face->kern_lookups[at] < index) ++at;
            if (at < face->kern_lookup_count && face->kern_lookups[at] == index) continue;
            for (std::uint32_t k = face->kern_lookup_count; k > at; --k)
                face->kern_lookups[k] = face->kern_lookups[k - 1];
            face->kern_lookups[at] = index;
            ++face->kern_lookup_count;
        }
    }
}

bool pair_pos_value(const FontFace* face, std::uint64_t sub, GlyphId left, GlyphId right,
                    std::int32_t* value) {
    std::uint32_t format = read_u16(face, sub);
    std::uint64_t coverage = sub + read_u16(face, sub + 2);
    std::uint32_t vf1 = read_u16(face, sub + 4);
    std::uint32_t vf2 = read_u16(face, sub + 6);
    std::int64_t ci = coverage_index(face, coverage, left);
    if (ci < 0) return false;
    std::uint64_t size1 = value_record_size(vf1), size2 = value_record_size(vf2);
    if (format == 1) {
        std::uint64_t set = sub + read_u16(face, sub + 10 + 2 * std::uint64_t(ci));
        std::uint64_t rec_size = 2 + size1 + size2;
        std::uint64_t lo = 0, hi = read_u16(face, set);
        while (lo < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            std::uint64_t rec = set + 2 + rec_size * mid;
            std::uint32_t second = read_u16(face, rec);
            if (second == right) {
                *value = value_x_advance(face, vf1, rec + 2);
                return true;
            }
            if (second < right) lo = mid + 1;
            else hi = mid;
        }
        return false;
    }
    if (format == 2) {
        std::uint64_t c1 = class_of(face, sub + read_u16(face, sub + 8), left);
        std::uint64_t c2 = class_of(face, sub + read_u16(face, sub + 10), right);
        std::uint64_t n1 = read_u16(face, sub + 12), n2 = read_u16(face, sub + 14);
        if (c1 >= n1 || c2 >= n2) {
            *value = 0;
            return true;
        }
        std::uint64_t rec = sub + 16 + (size1 + size2) * (c1 * n2 + c2);
        *value = value_x_advance(face, vf1, rec);
        return true;
    }
    return false;
}

std::int32_t gpos_kern(const FontFace* face, GlyphId left, GlyphId right) {
    if (face->kern_lookup_count == 0) return 0;
    std::uint64_t gpos = face->gpos_off;
    std::uint64_t list = gpos + read_u16(face, gpos + 8);
    std::uint32_t lookups = read_u16(face, list);
    std::int32_t sum = 0;
    std::uint32_t tried = 0;  // subtables over all lookups, a bounded walk
    for (std::uint32_t i = 0; i < face->kern_lookup_count; ++i) {
        std::uint32_t index = face->kern_lookups[i];
        if (index >= lookups) continue;
        std::uint64_t lookup = list + read_u16(face, list + 2 + 2 * std::uint64_t(index));
        std::uint32_t type = read_u16(face, lookup);
        std::uint32_t subs = read_u16(face, lookup + 4);
        for (std::uint32_t j = 0; j < subs; ++j) {
            if (tried >= MAX_GPOS_SUBTABLES) return sum;
            ++tried;
            std::uint64_t sub = lookup + read_u16(face, lookup + 6 + 2 * std::uint64_t(j));
            std::uint32_t real = type;
            if (type == 9) {
                real = read_u16(face, sub + 2);
                sub += read_u32(face, sub + 4);
            }
            if (real != 2) continue;
            std::int32_t v = 0;
            if (pair_pos_value(face, sub, left, right, &v)) {
                sum += v;
                break;
            }
        }
    }
    return sum;
}

std::int32_t kern_glyphs(const FontFace* face, GlyphId left, GlyphId right) {
    if (face == nullptr || !face->ok) return 0;
    if ((left >> 24) != 0 || (right >> 24) != 0) return 0;
    std::int32_t v = kern_table_value(face, left, right);
    if (v != 0) return v;
    return gpos_kern(face, left, right);
}

bool has_kerning(const FontFace* face) {
    return face != nullptr && (face->kern_len != 0 || face->kern_lookup_count != 0);
}

} // namespace ttf

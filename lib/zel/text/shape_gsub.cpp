// The GSUB reader of the shaping driver: the plan of Arabic lookups of one
// face, and single and ligature substitutions. Every read goes through the
// face's bounds-checked reads, and every loop is bounded: a crafted font can
// list a feature thousands of times or give a lookup thousands of subtables,
// and shaping must still end quickly.
#include "zel/text/shape.h"
#include "zel/text/ttf.h"

namespace shape {

namespace {

// The reader's process-wide state: a tally of the words its glyph filters
// had written, the indexing work a test bounds where a time would vary with
// the machine's load.
struct State {
    std::uint64_t filter_words;
};
State g_gsub{0};

// GSUB header: version, then the offsets of the script, feature and lookup lists.
constexpr std::uint64_t GSUB_SCRIPT_LIST = 4, GSUB_FEATURE_LIST = 6, GSUB_LOOKUP_LIST = 8;
// ScriptList and FeatureList: a count, then 6-byte records of a tag and an offset.
constexpr std::uint64_t RECORDS = 2, RECORD_BYTES = 6, RECORD_OFFSET = 4;
// LangSys: lookupOrder, requiredFeatureIndex, featureIndexCount, indices.
constexpr std::uint64_t LANGSYS_REQUIRED = 2, LANGSYS_COUNT = 4, LANGSYS_INDICES = 6;
constexpr std::uint32_t NO_REQUIRED_FEATURE = 0xFFFF;
// Feature: featureParams, lookupIndexCount, indices.
constexpr std::uint64_t FEATURE_COUNT = 2, FEATURE_INDICES = 4;
// Lookup: type, flag, subTableCount, subtable offsets.
constexpr std::uint64_t LOOKUP_FLAG = 2, LOOKUP_SUB_COUNT = 4, LOOKUP_SUBTABLES = 6;
// Extension subtable: format, extensionLookupType, 32-bit offset.
constexpr std::uint64_t EXTENSION_TYPE = 2, EXTENSION_OFFSET = 4;
// SingleSubst: format, coverage, then the delta (1) or count and substitutes (2).
constexpr std::uint64_t SUBST_COVERAGE = 2, SINGLE_DELTA = 4, SINGLE_COUNT = 4, SINGLE_SUBSTITUTES = 6;
// LigatureSubst: format, coverage, setCount, set offsets; LigatureSet: count,
// offsets; Ligature: glyph, componentCount, components 2.. .
constexpr std::uint64_t LIG_SET_COUNT = 4, LIG_SETS = 6, SET_OFFSETS = 2;
constexpr std::uint64_t LIG_COMPONENT_COUNT = 2, LIG_COMPONENTS = 4;
// GDEF: version, then the glyph ClassDef offset.
constexpr std::uint64_t GDEF_GLYPH_CLASSES = 4;
// ClassDef: format 1 (start, count, classes) or 2 (count, ranges of start, end, class).
constexpr std::uint64_t CLASS1_START = 2, CLASS1_COUNT = 4, CLASS1_VALUES = 6;
constexpr std::uint64_t CLASS2_COUNT = 2, CLASS2_RANGES = 4, RANGE_BYTES = 6;
// Glyphs of fallback faces lie above the 16-bit glyph numbers of a face.
constexpr std::uint32_t FACE_GLYPH_MAX = 0xFFFF;

struct Tagged {
    const char* tag;
    std::uint32_t mask;
};
constexpr Tagged FEATURE_TAGS[] = {
    {"isol", FEATURE_ISOL}, {"fina", FEATURE_FINA}, {"init", FEATURE_INIT},
    {"medi", FEATURE_MEDI}, {"rlig", FEATURE_RLIG}, {"liga", FEATURE_LIGA},
};

// Takes one step of the budget; false when it is spent.
bool spend(std::uint64_t* budget) {
    if (*budget == 0) return false;
    --*budget;
    return true;
}

std::uint32_t lookup_flag(const ttf::FontFace* face, std::uint64_t lookup) {
    return gsub_u16(face, lookup + LOOKUP_FLAG);
}

// The run position from p on that the next component is compared with:
// consumed positions, and marks when the lookup ignores them, are stepped over.
std::uint64_t next_position(const ttf::FontFace* face, const GsubPlan* plan, const std::uint32_t* glyphs,
                            const std::uint8_t* consumed, std::uint64_t n, std::uint64_t p,
                            bool ignore_marks) {
    while (p < n && (consumed[p] || (ignore_marks && gsub_is_mark(face, plan, glyphs[p]))))
        ++p;
    return p;
}

// Coverage tables: a format, a count, then glyphs (1) or ranges of start,
// end and start index (2).
constexpr std::uint64_t COVERAGE_COUNT = 2, COVERAGE_ENTRIES = 4;
constexpr std::uint32_t FILTER_MASK = GSUB_FILTER_BITS - 1;

// Whether count entries of the given bytes from off lie inside the face.
// A table said to run past the face's end keeps no filter: its entries
// there read as zeros, and indexing them is work for no glyph.
bool entries_fit(const ttf::FontFace* face, std::uint64_t off, std::uint64_t count, std::uint64_t bytes) {
    return off <= face->length && count * bytes <= face->length - off;
}

bool filter_has(const std::uint64_t* bits, std::uint32_t glyph) {
    return (bits[(glyph & FILTER_MASK) >> 6] >> (glyph & 63)) & 1;
}

void filter_set(std::uint64_t* bits, std::uint32_t glyph) {
    bits[(glyph & FILTER_MASK) >> 6] |= std::uint64_t(1) << (glyph & 63);
    ++g_gsub.filter_words;
}

// Sets the bits of first..last a word at a time, charging the reads one
// for each multiple of 64 in the range; false when the reads ran out. Bit
// by bit, a font of wide ranges cost 64 times the work its reads allowed.
bool filter_range(std::uint64_t* bits, std::uint32_t first, std::uint32_t last, std::uint64_t* reads) {
    if (last < first) return true; // such a range never matches a search
    if (last - first >= FILTER_MASK) {
        for (std::uint64_t w = 0; w < GSUB_FILTER_WORDS; ++w)
            bits[w] = ~std::uint64_t(0);
        g_gsub.filter_words += GSUB_FILTER_WORDS;
        return spend(reads);
    }
    const std::uint64_t charge = (std::uint64_t(last) >> 6) + 1 - ((std::uint64_t(first) + 63) >> 6);
    if (*reads < charge) {
        *reads = 0;
        return false;
    }
    *reads -= charge;
    // Fewer than GSUB_FILTER_BITS glyphs: one pass that may wrap once.
    std::uint64_t at = first & FILTER_MASK, left = std::uint64_t(last - first) + 1;
    while (left > 0) {
        const std::uint64_t offset = at & 63, take = left < 64 - offset ? left : 64 - offset;
        const std::uint64_t run = take == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << take) - 1;
        bits[at >> 6] |= run << offset;
        at = (at + take) & FILTER_MASK;
        left -= take;
        ++g_gsub.filter_words;
    }
    return true;
}

// Every glyph the coverage table can find, as the coverage search reads it.
bool filter_coverage(const ttf::FontFace* face, std::uint64_t coverage, std::uint64_t* bits,
                     std::uint64_t* reads) {
    const std::uint32_t format = gsub_u16(face, coverage);
    const std::uint32_t count = gsub_u16(face, coverage + COVERAGE_COUNT);
    if ((format == 1 || format == 2) &&
        !entries_fit(face, coverage + COVERAGE_ENTRIES, count, format == 1 ? 2 : RANGE_BYTES))
        return false;
    for (std::uint32_t e = 0; e < count && (format == 1 || format == 2); ++e) {
        if (!spend(reads)) return false;
        if (format == 1) {
            filter_set(bits, gsub_u16(face, coverage + COVERAGE_ENTRIES + 2 * std::uint64_t(e)));
            continue;
        }
        const std::uint64_t rec = coverage + COVERAGE_ENTRIES + RANGE_BYTES * std::uint64_t(e);
        if (!filter_range(bits, gsub_u16(face, rec), gsub_u16(face, rec + 2), reads)) return false;
    }
    return true;
}

// The glyphs any subtable of planned lookup i covers.
bool filter_lookup(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i, std::uint64_t* bits,
                   std::uint64_t* reads) {
    const std::uint64_t lookup = gsub_lookup_table(face, plan, i);
    GsubFilter& f = const_cast<GsubPlan*>(plan)->filter;
    f.subtables[i] = 0;
    if (lookup == 0) return true;
    const std::uint32_t subtables = gsub_u16(face, lookup + LOOKUP_SUB_COUNT);
    f.subtables[i] = subtables;
    if (!entries_fit(face, lookup + LOOKUP_SUBTABLES, subtables, 2)) return false;
    for (std::uint32_t j = 0; j < subtables; ++j) {
        if (!spend(reads)) return false;
        const std::uint64_t sub = gsub_subtable(face, lookup, j);
        if (sub == 0) continue;
        if (!filter_coverage(face, sub + gsub_u16(face, sub + SUBST_COVERAGE), bits, reads)) return false;
    }
    return true;
}

// The glyphs the GDEF classes call marks.
bool filter_marks(const ttf::FontFace* face, std::uint64_t cd, std::uint64_t* bits, std::uint64_t* reads) {
    const std::uint32_t format = gsub_u16(face, cd);
    if (format == 1) {
        const std::uint32_t start = gsub_u16(face, cd + CLASS1_START);
        const std::uint32_t count = gsub_u16(face, cd + CLASS1_COUNT);
        if (!entries_fit(face, cd + CLASS1_VALUES, count, 2)) return false;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (!spend(reads)) return false;
            if (gsub_u16(face, cd + CLASS1_VALUES + 2 * std::uint64_t(k)) == GDEF_CLASS_MARK)
                filter_set(bits, start + k);
        }
    } else if (format == 2) {
        const std::uint32_t count = gsub_u16(face, cd + CLASS2_COUNT);
        if (!entries_fit(face, cd + CLASS2_RANGES, count, RANGE_BYTES)) return false;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (!spend(reads)) return false;
            const std::uint64_t rec = cd + CLASS2_RANGES + RANGE_BYTES * k;
            if (gsub_u16(face, rec + 4) != GDEF_CLASS_MARK) continue;
            if (!filter_range(bits, gsub_u16(face, rec), gsub_u16(face, rec + 2), reads)) return false;
        }
    }
    return true;
}

void filter_build(const ttf::FontFace* face, GsubPlan* plan) {
    GsubFilter& f = plan->filter;
    f.image = face->image;
    std::uint64_t reads = GSUB_FILTER_MAX_READS;
    for (std::uint64_t k = 0; k < plan->count; ++k) {
        for (std::uint64_t& w : f.bits[k])
            w = 0;
        f.lookup[k] = plan->lookups[k];
        // Only single and ligature lookups are run: indexing any other
        // kind is work for nothing, and could spend the reads the run ones
        // need. It keeps no filter and is searched as before, if asked.
        const std::uint32_t type = gsub_lookup_type(face, plan, k);
        f.filtered[k] = (type == LOOKUP_SINGLE || type == LOOKUP_LIGATURE) &&
                        filter_lookup(face, plan, k, f.bits[k], &reads);
    }
    for (std::uint64_t& w : f.mark_bits)
        w = 0;
    f.marks_from = plan->mark_classes;
    f.marks_filtered = plan->mark_classes != 0 && filter_marks(face, plan->mark_classes, f.mark_bits, &reads);
}

// True when the filter of planned lookup i shows that none of its
// subtables covers the glyph.
bool filter_rejects(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i, std::uint32_t glyph) {
    const GsubFilter& f = plan->filter;
    if (!f.filtered[i] || f.image != face->image || f.lookup[i] != plan->lookups[i]) return false;
    return glyph > FACE_GLYPH_MAX || !filter_has(f.bits[i], glyph);
}

} // namespace

std::uint32_t gsub_u16(const ttf::FontFace* face, std::uint64_t off) {
    return ttf::read_u16(face, off);
}

bool gsub_tag_is(const ttf::FontFace* face, std::uint64_t off, const char* tag) {
    return ttf::tag_is(face, off, tag[0], tag[1], tag[2], tag[3]);
}

std::uint32_t gsub_feature_mask(const ttf::FontFace* face, std::uint64_t tag_off) {
    for (const Tagged& t : FEATURE_TAGS)
        if (gsub_tag_is(face, tag_off, t.tag)) return t.mask;
    return 0;
}

void gsub_add_lookup(GsubPlan* plan, std::uint32_t index, std::uint32_t mask) {
    std::uint64_t at = 0;
    while (at < plan->count && plan->lookups[at] < index)
        ++at;
    if (at < plan->count && plan->lookups[at] == index) {
        plan->masks[at] |= mask;
        return;
    }
    if (plan->count >= GSUB_MAX_LOOKUPS) return;
    for (std::uint64_t k = plan->count; k > at; --k) {
        plan->lookups[k] = plan->lookups[k - 1];
        plan->masks[k] = plan->masks[k - 1];
    }
    plan->lookups[at] = std::uint16_t(index);
    plan->masks[at] = mask;
    ++plan->count;
}

void gsub_add_feature(const ttf::FontFace* face, GsubPlan* plan, std::uint64_t feature_list,
                      std::uint32_t index, std::uint32_t mask, std::uint64_t* reads) {
    if (index >= gsub_u16(face, feature_list)) return;
    const std::uint64_t record = feature_list + RECORDS + RECORD_BYTES * index;
    const std::uint64_t feature = feature_list + gsub_u16(face, record + RECORD_OFFSET);
    const std::uint32_t count = gsub_u16(face, feature + FEATURE_COUNT);
    for (std::uint32_t k = 0; k < count && spend(reads); ++k)
        gsub_add_lookup(plan, gsub_u16(face, feature + FEATURE_INDICES + 2 * k), mask);
}

bool gsub_plan_build(const ttf::FontFace* face, GsubPlan* plan) {
    plan->built = 0;
    plan->count = 0;
    plan->filter.image = nullptr;
    plan->filter.marks_filtered = 0;
    for (std::uint8_t& k : plan->filter.filtered)
        k = 0;
    std::uint64_t gsub = 0, len = 0;
    if (!ttf::find_table_if_open(face, "GSUB", &gsub, &len)) return false;
    plan->gsub = gsub;
    const std::uint64_t scripts = gsub + gsub_u16(face, gsub + GSUB_SCRIPT_LIST);
    const std::uint64_t features = gsub + gsub_u16(face, gsub + GSUB_FEATURE_LIST);
    plan->lookup_list = gsub + gsub_u16(face, gsub + GSUB_LOOKUP_LIST);

    // The last record tagged "arab" wins.
    std::uint64_t script = 0;
    const std::uint32_t script_count = gsub_u16(face, scripts);
    for (std::uint32_t k = 0; k < script_count; ++k) {
        const std::uint64_t rec = scripts + RECORDS + RECORD_BYTES * k;
        if (gsub_tag_is(face, rec, "arab")) script = scripts + gsub_u16(face, rec + RECORD_OFFSET);
    }
    if (script == 0) return false;
    const std::uint32_t default_langsys = gsub_u16(face, script);
    if (default_langsys == 0) return false;
    const std::uint64_t langsys = script + default_langsys;

    // Each feature is visited once per set of bits it brings: a language
    // system may list one feature any number of times.
    std::uint32_t seen_index[GSUB_MAX_FEATURES];
    std::uint32_t seen_mask[GSUB_MAX_FEATURES];
    std::uint32_t seen = 0;
    std::uint64_t reads = GSUB_MAX_LOOKUP_READS;
    auto visit = [&](std::uint32_t index, std::uint32_t mask) {
        for (std::uint32_t k = 0; k < seen; ++k)
            if (seen_index[k] == index) {
                if ((seen_mask[k] & mask) == mask) return;
                seen_mask[k] |= mask;
                gsub_add_feature(face, plan, features, index, mask, &reads);
                return;
            }
        if (seen >= GSUB_MAX_FEATURES) return;
        seen_index[seen] = index;
        seen_mask[seen] = mask;
        ++seen;
        gsub_add_feature(face, plan, features, index, mask, &reads);
    };

    const std::uint32_t required = gsub_u16(face, langsys + LANGSYS_REQUIRED);
    if (required != NO_REQUIRED_FEATURE) visit(required, FEATURE_REQUIRED);
    const std::uint32_t feature_count = gsub_u16(face, features);
    std::uint32_t listed = gsub_u16(face, langsys + LANGSYS_COUNT);
    if (listed > GSUB_MAX_LANGSYS_READS) listed = GSUB_MAX_LANGSYS_READS;
    for (std::uint32_t k = 0; k < listed; ++k) {
        const std::uint32_t index = gsub_u16(face, langsys + LANGSYS_INDICES + 2 * k);
        if (index >= feature_count) continue;
        const std::uint32_t mask = gsub_feature_mask(face, features + RECORDS + RECORD_BYTES * index);
        if (mask) visit(index, mask);
    }

    std::uint64_t gdef = 0, gdef_len = 0;
    plan->mark_classes = 0;
    if (ttf::find_table_if_open(face, "GDEF", &gdef, &gdef_len)) {
        const std::uint32_t classes = gsub_u16(face, gdef + GDEF_GLYPH_CLASSES);
        if (classes != 0) plan->mark_classes = gdef + classes;
    }
    filter_build(face, plan);
    plan->built = 1;
    return plan->count > 0;
}

bool gsub_ready(const GsubPlan* plan) {
    return plan && plan->built != 0;
}

std::uint64_t gsub_lookup_count(const GsubPlan* plan) {
    return plan ? plan->count : 0;
}

std::uint32_t gsub_lookup_mask(const GsubPlan* plan, std::uint64_t i) {
    return i < plan->count ? plan->masks[i] : 0;
}

std::uint64_t gsub_lookup_table(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i) {
    if (i >= plan->count) return 0;
    return plan->lookup_list +
           gsub_u16(face, plan->lookup_list + RECORDS + 2 * std::uint64_t(plan->lookups[i]));
}

std::uint32_t gsub_lookup_type(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i) {
    const std::uint64_t lookup = gsub_lookup_table(face, plan, i);
    if (lookup == 0) return 0;
    const std::uint32_t type = gsub_u16(face, lookup);
    if (type != LOOKUP_EXTENSION || gsub_u16(face, lookup + LOOKUP_SUB_COUNT) == 0) return type;
    const std::uint64_t ext = lookup + gsub_u16(face, lookup + LOOKUP_SUBTABLES);
    const std::uint32_t real = gsub_u16(face, ext + EXTENSION_TYPE);
    return real == LOOKUP_EXTENSION ? 0 : real;
}

std::uint32_t gsub_unexecuted_features(const ttf::FontFace* face, const GsubPlan* plan) {
    std::uint32_t bits = 0;
    for (std::uint64_t k = 0; k < gsub_lookup_count(plan); ++k) {
        const std::uint32_t type = gsub_lookup_type(face, plan, k);
        const bool other = type == LOOKUP_MULTIPLE || type == LOOKUP_ALTERNATE || type == LOOKUP_CONTEXT ||
                           type == LOOKUP_CHAINED || type == LOOKUP_REVERSE;
        if (other) bits |= gsub_lookup_mask(plan, k);
    }
    return bits & FALLBACK_FEATURES;
}

bool gsub_ignores_marks(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i) {
    const std::uint64_t lookup = gsub_lookup_table(face, plan, i);
    return lookup != 0 && (lookup_flag(face, lookup) & LOOKUP_FLAG_IGNORE_MARKS) != 0;
}

std::uint64_t gsub_subtable(const ttf::FontFace* face, std::uint64_t lookup, std::uint64_t j) {
    const std::uint64_t sub = lookup + gsub_u16(face, lookup + LOOKUP_SUBTABLES + 2 * j);
    if (gsub_u16(face, lookup) != LOOKUP_EXTENSION) return sub;
    if (gsub_u16(face, sub + EXTENSION_TYPE) == LOOKUP_EXTENSION) return 0;
    return sub + ttf::read_u32(face, sub + EXTENSION_OFFSET);
}

std::int64_t gsub_coverage_index(const ttf::FontFace* face, std::uint64_t coverage, std::uint32_t glyph) {
    if (glyph > FACE_GLYPH_MAX) return -1;
    return ttf::coverage_index(face, coverage, glyph);
}

std::uint64_t gsub_filter_words() {
    return g_gsub.filter_words;
}

const std::uint64_t* gsub_filter(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i,
                                 std::uint32_t* miss_steps) {
    const GsubFilter& f = plan->filter;
    if (i >= plan->count || !f.filtered[i] || f.image != face->image || f.lookup[i] != plan->lookups[i])
        return nullptr;
    *miss_steps = f.subtables[i];
    return f.bits[i];
}

bool gsub_is_mark(const ttf::FontFace* face, const GsubPlan* plan, std::uint32_t glyph) {
    const std::uint64_t cd = plan->mark_classes;
    if (cd == 0 || glyph > FACE_GLYPH_MAX) return false;
    const GsubFilter& f = plan->filter;
    if (f.marks_filtered && f.marks_from == cd && f.image == face->image && !filter_has(f.mark_bits, glyph))
        return false;
    const std::uint32_t format = gsub_u16(face, cd);
    if (format == 1) {
        const std::uint32_t start = gsub_u16(face, cd + CLASS1_START);
        const std::uint32_t count = gsub_u16(face, cd + CLASS1_COUNT);
        if (glyph < start || glyph - start >= count) return false;
        return gsub_u16(face, cd + CLASS1_VALUES + 2 * std::uint64_t(glyph - start)) == GDEF_CLASS_MARK;
    }
    if (format != 2) return false;
    std::uint64_t lo = 0, hi = gsub_u16(face, cd + CLASS2_COUNT);
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const std::uint64_t rec = cd + CLASS2_RANGES + RANGE_BYTES * mid;
        if (glyph < gsub_u16(face, rec))
            hi = mid;
        else if (glyph > gsub_u16(face, rec + 2))
            lo = mid + 1;
        else
            return gsub_u16(face, rec + 4) == GDEF_CLASS_MARK;
    }
    return false;
}

std::uint32_t gsub_single(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i,
                          std::uint32_t glyph, std::uint64_t* budget) {
    std::uint64_t own = GSUB_MAX_STEPS;
    if (!budget) budget = &own;
    const std::uint64_t lookup = gsub_lookup_table(face, plan, i);
    if (lookup == 0) return glyph;
    const std::uint32_t subtables = gsub_u16(face, lookup + LOOKUP_SUB_COUNT);
    if (filter_rejects(face, plan, i, glyph)) {
        gsub_spend_miss(budget, subtables);
        return glyph;
    }
    for (std::uint32_t j = 0; j < subtables && spend(budget); ++j) {
        const std::uint64_t sub = gsub_subtable(face, lookup, j);
        if (sub == 0) continue;
        const std::int64_t index =
            gsub_coverage_index(face, sub + gsub_u16(face, sub + SUBST_COVERAGE), glyph);
        if (index < 0) continue;
        const std::uint32_t format = gsub_u16(face, sub);
        if (format == 1) return (glyph + gsub_u16(face, sub + SINGLE_DELTA)) & FACE_GLYPH_MAX;
        if (format == 2 && std::uint64_t(index) < gsub_u16(face, sub + SINGLE_COUNT))
            return gsub_u16(face, sub + SINGLE_SUBSTITUTES + 2 * std::uint64_t(index));
    }
    return glyph;
}

std::uint32_t gsub_ligature(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i,
                            const std::uint32_t* glyphs, const std::uint8_t* consumed, std::uint64_t n,
                            std::uint64_t pos, std::uint32_t* out, std::uint64_t capacity,
                            std::uint64_t* out_count, std::uint64_t* budget) {
    std::uint64_t own = GSUB_MAX_STEPS;
    if (!budget) budget = &own;
    *out_count = 0;
    const std::uint64_t lookup = gsub_lookup_table(face, plan, i);
    if (lookup == 0 || pos >= n) return 0;
    const bool ignore_marks = (lookup_flag(face, lookup) & LOOKUP_FLAG_IGNORE_MARKS) != 0;
    const std::uint32_t subtables = gsub_u16(face, lookup + LOOKUP_SUB_COUNT);
    if (filter_rejects(face, plan, i, glyphs[pos])) {
        gsub_spend_miss(budget, subtables);
        return 0;
    }
    for (std::uint32_t j = 0; j < subtables && spend(budget); ++j) {
        const std::uint64_t sub = gsub_subtable(face, lookup, j);
        if (sub == 0) continue;
        const std::int64_t index =
            gsub_coverage_index(face, sub + gsub_u16(face, sub + SUBST_COVERAGE), glyphs[pos]);
        if (index < 0 || std::uint64_t(index) >= gsub_u16(face, sub + LIG_SET_COUNT)) continue;
        const std::uint64_t set = sub + gsub_u16(face, sub + LIG_SETS + 2 * std::uint64_t(index));
        const std::uint32_t ligatures = gsub_u16(face, set);
        for (std::uint32_t k = 0; k < ligatures; ++k) {
            if (!spend(budget)) return 0;
            const std::uint64_t lig = set + gsub_u16(face, set + SET_OFFSETS + 2 * std::uint64_t(k));
            const std::uint32_t components = gsub_u16(face, lig + LIG_COMPONENT_COUNT);
            if (components == 0 || components - 1 > capacity) continue;
            std::uint64_t p = pos + 1;
            bool match = true;
            for (std::uint32_t c = 1; c < components; ++c) {
                p = next_position(face, plan, glyphs, consumed, n, p, ignore_marks);
                if (p >= n || glyphs[p] != gsub_u16(face, lig + LIG_COMPONENTS + 2 * std::uint64_t(c - 1))) {
                    match = false;
                    break;
                }
                out[c - 1] = std::uint32_t(p);
                ++p;
            }
            if (!match) continue;
            *out_count = components - 1;
            return gsub_u16(face, lig);
        }
    }
    return 0;
}

} // namespace shape

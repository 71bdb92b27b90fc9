// Text shaping: the Unicode character table, bidirectional ordering, Arabic
// joining and the shaping scratch that the text engine keeps on a painter.
//
//     shape::UnicodeTable* t = shape::unicode_table_create();   // once
//     shape::BidiWork w;
//     shape::bidi_work_bind(&w, t, cps, n, buffers);  // buffers: a BidiBuffers
//     shape::bidi_resolve(&w, shape::DIRECTION_AUTO);
//     shape::bidi_line_levels(&w, 0, n, line_levels);
//     shape::bidi_visual_order(line_levels, n, visual); // visual[v] = logical index
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zel/text/unidata.h"

namespace painter {
struct Painter;
}
namespace text {
struct TextStyle;
}
namespace ttf {
struct FontFace;
}

namespace shape {

// The read-only character database (one block of UNICODE_TABLE_BYTES).
struct UnicodeTable;
// The painter's scratch for shaping runs of up to 4,096 code points.
struct ShapingArena;

// The size follows from the Unicode data the table was generated from.
inline constexpr std::size_t UNICODE_TABLE_BYTES = unidata::SHAPE_TABLE_BYTES;

// The GSUB lookups of one face for the Arabic script; the painter zeroes it.
inline constexpr std::size_t GSUB_MAX_LOOKUPS = 48;
// Glyph filters: bit (glyph mod GSUB_FILTER_BITS) is set for every glyph a
// lookup's coverage tables list (or the GDEF classes call a mark), so a clear
// bit answers "not covered" without a search; a set one is searched as
// before. A lookup whose tables are too large to index keeps no filter.
inline constexpr std::size_t GSUB_FILTER_BITS = 4096, GSUB_FILTER_WORDS = GSUB_FILTER_BITS / 64;
struct GsubFilter {
    const std::uint8_t* image;                 // the face bytes it was read from
    std::uint32_t lookup[GSUB_MAX_LOOKUPS];    // the lookup index each filter was built for
    std::uint8_t filtered[GSUB_MAX_LOOKUPS];   // the filter of slot k holds
    std::uint32_t subtables[GSUB_MAX_LOOKUPS]; // the steps a search of slot k spends on a miss
    std::uint8_t marks_filtered;               // the mark filter holds
    std::uint64_t marks_from;                  // the ClassDef it was built from
    std::uint64_t bits[GSUB_MAX_LOOKUPS][GSUB_FILTER_WORDS];
    std::uint64_t mark_bits[GSUB_FILTER_WORDS];
};
struct GsubPlan {
    std::uint64_t built;                     // a build completed (even one that planned nothing)
    std::uint64_t gsub;                      // file offset of the GSUB table
    std::uint64_t lookup_list;               // file offset of its LookupList
    std::uint64_t mark_classes;              // file offset of the GDEF glyph ClassDef, 0 none
    std::uint64_t count;                     // planned lookups
    std::uint16_t lookups[GSUB_MAX_LOOKUPS]; // ascending, distinct
    std::uint32_t masks[GSUB_MAX_LOOKUPS];   // FEATURE_* bits that asked for each
    GsubFilter filter;                       // filled by the build
};
// Entries of coverage and class tables a build indexes at most, over all lookups.
inline constexpr std::uint64_t GSUB_FILTER_MAX_READS = 1u << 18;

// Bidirectional classes, in the order of UAX #9.
using BidiClass = std::uint8_t;
inline constexpr std::uint8_t BIDI_L = 0, BIDI_R = 1, BIDI_AL = 2, BIDI_EN = 3, BIDI_ES = 4, BIDI_ET = 5,
                              BIDI_AN = 6, BIDI_CS = 7, BIDI_NSM = 8, BIDI_BN = 9, BIDI_B = 10, BIDI_S = 11,
                              BIDI_WS = 12, BIDI_ON = 13, BIDI_LRE = 14, BIDI_LRO = 15, BIDI_RLE = 16,
                              BIDI_RLO = 17, BIDI_PDF = 18, BIDI_LRI = 19, BIDI_RLI = 20, BIDI_FSI = 21,
                              BIDI_PDI = 22;

// Arabic joining types.
using JoiningType = std::uint8_t;
inline constexpr std::uint8_t JOIN_U = 0, JOIN_R = 1, JOIN_L = 2, JOIN_D = 3, JOIN_C = 4, JOIN_T = 5;

// The character table's packing (tools/gen_unidata.py): stage 1 has a byte
// per block of 512 code points naming a run of 32 stage-2 entries, each a
// 16-bit leaf number; a leaf holds the values of 16 code points, a value is
// the bidi class in its low 5 bits and the joining type above them.
inline constexpr std::uint32_t UNICODE_END = 0x110000; // one past the last code point
inline constexpr unsigned STAGE1_SHIFT = 9;
inline constexpr unsigned STAGE2_PER_BLOCK_SHIFT = 5;
inline constexpr std::uint32_t STAGE2_INDEX_MASK = 0x1FFF;
inline constexpr unsigned LEAF_SHIFT = 4;
inline constexpr std::uint32_t LEAF_MASK = 15, LEAF_INDEX_MASK = 31;
inline constexpr std::size_t LEAF_BYTES = 16;
inline constexpr std::uint8_t CLASS_MASK = 31;
inline constexpr unsigned JOINING_SHIFT = 5;
inline constexpr std::uint8_t JOINING_MASK = 7;
// Bracket-pair words: code point, mirror, bracket type and canonical form.
inline constexpr std::uint64_t PAIR_CP_MASK = 0x1FFFFF;
inline constexpr unsigned PAIR_MIRROR_SHIFT = 21, PAIR_TYPE_SHIFT = 42, PAIR_CANONICAL_SHIFT = 44;
inline constexpr std::uint64_t PAIR_TYPE_MASK = 3, PAIR_CANONICAL_MASK = 0xFFFF;

// Maps a new block and fills it with the table; null when mapping fails.
UnicodeTable* unicode_table_create();
void unicode_table_free(UnicodeTable* t);
// Copies the generated data into a zeroed block of UNICODE_TABLE_BYTES.
void unicode_table_fill(UnicodeTable* t);
// Bytes of one ShapingArena.
std::size_t arena_size();

// Lookups; an absent table answers as for an unlisted code point.
// class | joining << 5, by the three-stage lookup (inline: it runs once per
// character of every text).
inline std::uint8_t unicode_value(const UnicodeTable* t, std::uint32_t cp) {
    if (!t || cp >= UNICODE_END) return 0;
    const auto* b = reinterpret_cast<const std::uint8_t*>(t);
    std::uint32_t b1 = b[cp >> STAGE1_SHIFT];
    std::size_t i2 =
        ((b1 << STAGE2_PER_BLOCK_SHIFT) & STAGE2_INDEX_MASK) | ((cp >> LEAF_SHIFT) & LEAF_INDEX_MASK);
    std::uint16_t b2;
    std::memcpy(&b2, b + unidata::SHAPE_STAGE2_OFFSET + i2 * 2, 2);
    return b[unidata::SHAPE_LEAVES_OFFSET + std::size_t(b2) * LEAF_BYTES + (cp & LEAF_MASK)];
}
inline std::uint8_t bidi_class(const UnicodeTable* t, std::uint32_t cp) {
    return unicode_value(t, cp) & CLASS_MASK;
}
inline std::uint8_t joining_type(const UnicodeTable* t, std::uint32_t cp) {
    return (unicode_value(t, cp) >> JOINING_SHIFT) & JOINING_MASK;
}
// cp | mirror << 21 | bracket type << 42 | canonical << 44, or 0.
std::uint64_t pair_entry(const UnicodeTable* t, std::uint32_t cp);
std::uint32_t mirror(const UnicodeTable* t, std::uint32_t cp);
// 0 none, 1 opening, 2 closing.
std::uint32_t bracket_type(const UnicodeTable* t, std::uint32_t cp);
std::uint32_t paired_bracket(const UnicodeTable* t, std::uint32_t cp);
std::uint32_t canonical_bracket(const UnicodeTable* t, std::uint32_t cp);
// form 0 isolated, 1 final, 2 initial, 3 medial; 0 when there is none.
std::uint32_t presentation_form(const UnicodeTable* t, std::uint32_t cp, int form);
// which 0 the isolated ligature, 1 the final one; 0 when there is none.
std::uint32_t ligature_form(const UnicodeTable* t, std::uint32_t first, std::uint32_t second, int which);

// ---- Bidirectional algorithm (UAX #9 with isolates and paired brackets) ----

inline constexpr std::size_t BIDI_MAX_CHARS = 4096;
inline constexpr int BIDI_MAX_DEPTH = 125;
// The directional status stack holds max_depth + 2 entries of three bytes
// (level, override, isolate), rounded up to 128; the bracket stack holds
// BD16's 63 pairs of words (canonical closing bracket, position).
inline constexpr std::size_t BIDI_STATUS_ENTRIES = 128, BIDI_STATUS_BYTES = 3;
inline constexpr std::size_t BIDI_BRACKET_ENTRIES = 63;
// The base directions a text style gives; any other value is left-to-right.
inline constexpr int DIRECTION_AUTO = 0, DIRECTION_RTL = 2;

// Scratch bytes for n characters; every array in it is aligned for its
// element type.
constexpr std::size_t bidi_scratch_size(std::size_t n) {
    std::size_t b = 4 * n; // matching_pdi
    b += n;                // pdi_matched
    b = (b + 3) & ~std::size_t(3);
    b += 4 * n * 4;                               // run_start, run_end, run_of, sequence
    b += 8 * (n / 2);                             // bracket_pairs
    b += BIDI_STATUS_BYTES * BIDI_STATUS_ENTRIES; // status_stack
    b += 8 * BIDI_BRACKET_ENTRIES;                // bracket_stack
    return (b + 7) & ~std::size_t(7);
}

// References into caller-owned arrays (the shaping arena, or a BidiBuffers).
struct BidiWork {
    const UnicodeTable* table;
    const std::uint32_t* code_points;
    std::uint64_t char_count;
    std::uint8_t* initial_classes;
    std::uint8_t* working_classes;
    std::uint8_t* levels;
    std::uint8_t* para_rtl;
    std::uint8_t* scratch; // bidi_scratch_size(char_count) bytes, 8-aligned
};

// Stand-alone arrays for one run of up to BIDI_MAX_CHARS, for callers that
// have no shaping arena.
struct BidiBuffers {
    alignas(8) std::uint8_t scratch[bidi_scratch_size(BIDI_MAX_CHARS)];
    std::uint8_t initial_classes[BIDI_MAX_CHARS];
    std::uint8_t working_classes[BIDI_MAX_CHARS];
    std::uint8_t levels[BIDI_MAX_CHARS];
    std::uint8_t para_rtl[BIDI_MAX_CHARS];
};

// direction: the text style's base direction (2 right-to-left, 0 automatic,
// anything else left-to-right).
bool needs_bidi(const UnicodeTable* t, const std::uint32_t* cps, std::size_t count, int direction);
void bidi_work_init(BidiWork* w, const UnicodeTable* t, const std::uint32_t* cps, std::size_t count,
                    std::uint8_t* initial_classes, std::uint8_t* working_classes, std::uint8_t* levels,
                    std::uint8_t* para_rtl, std::uint8_t* scratch);
// Binds a work record to stand-alone buffers; count must be at most BIDI_MAX_CHARS.
void bidi_work_bind(BidiWork* w, const UnicodeTable* t, const std::uint32_t* cps, std::size_t count,
                    BidiBuffers* b);
// Resolves the levels of every paragraph of the run.
void bidi_resolve(BidiWork* w, int direction);
// L1 for the line [start, end): end - start levels into out.
void bidi_line_levels(const BidiWork* w, std::size_t start, std::size_t end, std::uint8_t* out);
// L2: map[v] = line-relative logical index of the character at visual position v.
void bidi_visual_order(const std::uint8_t* levels, std::size_t n, std::uint32_t* map);

// Steps and helpers of the algorithm.
// P2/P3: 0 left-to-right, 1 right-to-left, -1 none.
int first_strong(const std::uint8_t* classes, std::size_t s, std::size_t e, bool stop_at_pdi);
void bidi_match_isolates(BidiWork* w, std::size_t s, std::size_t e);
void bidi_explicit(BidiWork* w, std::size_t s, std::size_t e, std::uint8_t level);
void bidi_paragraph(BidiWork* w, std::size_t s, std::size_t e, std::uint8_t level);
// Level of the nearest non-removed character before (dir < 0) or after
// (dir > 0) index i within [s, e), or the paragraph level.
std::uint8_t bidi_neighbour_level(const BidiWork* w, std::size_t i, int dir, std::size_t s, std::size_t e,
                                  std::uint8_t level);
void bidi_sequence(BidiWork* w, std::size_t m, std::size_t s, std::size_t e, std::uint8_t level);
void bidi_brackets(BidiWork* w, std::size_t m, std::uint8_t e0, std::uint8_t sos);

inline bool is_isolate_initiator(std::uint8_t c) {
    return c == BIDI_LRI || c == BIDI_RLI || c == BIDI_FSI;
}
inline bool is_removed_by_x9(std::uint8_t c) {
    return c == BIDI_BN || c == BIDI_LRE || c == BIDI_LRO || c == BIDI_RLE || c == BIDI_RLO || c == BIDI_PDF;
}
// Per class value: whether it is a neutral or an isolate, and its strong
// direction (L -> 0; R, AL, EN, AN -> 1; anything else NO_DIRECTION). One
// load each: the bidi loops ask them of every character.
inline constexpr std::uint8_t NO_DIRECTION = 255;
struct BidiTraits {
    std::uint8_t neutral[256];
    std::uint8_t direction[256];
};
inline constexpr BidiTraits BIDI_TRAITS = [] {
    BidiTraits t{};
    for (int c = 0; c < 256; ++c) {
        t.neutral[c] = c == BIDI_B || c == BIDI_S || c == BIDI_WS || c == BIDI_ON || c == BIDI_LRI ||
                       c == BIDI_RLI || c == BIDI_FSI || c == BIDI_PDI;
        t.direction[c] = c == BIDI_L                                                   ? 0
                         : c == BIDI_R || c == BIDI_AL || c == BIDI_EN || c == BIDI_AN ? 1
                                                                                       : NO_DIRECTION;
    }
    return t;
}();
inline bool is_neutral_or_isolate(std::uint8_t c) {
    return BIDI_TRAITS.neutral[c] != 0;
}
inline std::uint8_t strong_direction(std::uint8_t c) {
    return BIDI_TRAITS.direction[c];
}
inline std::uint8_t next_odd_level(std::uint8_t l) {
    return std::uint8_t((l + 1) | 1);
}
inline std::uint8_t next_even_level(std::uint8_t l) {
    return std::uint8_t((l + 2) & 0xFE);
}

// ---- GSUB substitutions for the Arabic script ----
// The plan holds the lookups of the default language system of the script
// "arab" that its positional, ligature and required features ask for; only
// single (1) and ligature (4) substitutions are executed, directly or behind
// an extension (7). The font is outside input: a plan reads a bounded number
// of features and lookup indices, and every substitution call spends steps
// of a caller's budget (null: a budget of its own).

// Feature bits of the plan's masks, and of the joining forms.
inline constexpr std::uint32_t FEATURE_ISOL = 1, FEATURE_FINA = 2, FEATURE_INIT = 4, FEATURE_MEDI = 8,
                               FEATURE_RLIG = 16, FEATURE_LIGA = 32, FEATURE_REQUIRED = 64;
// Lookups that apply to every joining character, whatever its form.
inline constexpr std::uint32_t FEATURES_EVERY = FEATURE_RLIG | FEATURE_LIGA | FEATURE_REQUIRED;
inline constexpr std::uint32_t LOOKUP_SINGLE = 1, LOOKUP_LIGATURE = 4, LOOKUP_EXTENSION = 7;
// Kinds the engine reads the type of but does not execute.
inline constexpr std::uint32_t LOOKUP_MULTIPLE = 2, LOOKUP_ALTERNATE = 3, LOOKUP_CONTEXT = 5,
                               LOOKUP_CHAINED = 6, LOOKUP_REVERSE = 8;
// The features the presentation forms stand in for: the positional forms,
// and rlig by the lam ligatures (on a face with lookups, lam-alef only).
inline constexpr std::uint32_t FALLBACK_FEATURES =
    FEATURE_ISOL | FEATURE_FINA | FEATURE_INIT | FEATURE_MEDI | FEATURE_RLIG;
inline constexpr std::uint32_t LOOKUP_FLAG_IGNORE_MARKS = 0x0008;
inline constexpr std::uint32_t GDEF_CLASS_MARK = 3;
// Work limits: features visited and lookup indices read while planning,
// and steps (a subtable tried, a ligature compared) of one substitution
// call without a budget of its caller.
inline constexpr std::uint32_t GSUB_MAX_FEATURES = 64;
inline constexpr std::uint32_t GSUB_MAX_LANGSYS_READS = 1024;
inline constexpr std::uint32_t GSUB_MAX_LOOKUP_READS = 1u << 14;
inline constexpr std::uint64_t GSUB_MAX_STEPS = 1u << 20;
// The steps of one shaped text grow with its length: real Arabic fonts
// spend under ten a character, so this leaves room for long ligature sets
// while a crafted font costs a short text no more than a few thousand.
inline constexpr std::uint64_t GSUB_TEXT_STEPS = 4096, GSUB_STEPS_PER_CHAR = 64;
constexpr std::uint64_t gsub_budget(std::uint64_t count) {
    return count < (GSUB_MAX_STEPS - GSUB_TEXT_STEPS) / GSUB_STEPS_PER_CHAR
               ? GSUB_TEXT_STEPS + GSUB_STEPS_PER_CHAR * count
               : GSUB_MAX_STEPS;
}
// Further components of a ligature the shaping driver accepts.
inline constexpr std::uint64_t LIGATURE_MAX_PARTS = 16;

// True when at least one lookup was planned.
bool gsub_plan_build(const ttf::FontFace* face, GsubPlan* plan);
bool gsub_ready(const GsubPlan* plan);
std::uint64_t gsub_lookup_count(const GsubPlan* plan);
std::uint32_t gsub_lookup_mask(const GsubPlan* plan, std::uint64_t i);
// The type of the i-th planned lookup (an extension reports its first
// subtable's; 0 for an extension of an extension).
std::uint32_t gsub_lookup_type(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i);
bool gsub_ignores_marks(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i);
// The feature bits (positional forms and rlig) of which at least one planned
// lookup is of a kind the engine does not execute (multiple, alternate,
// contextual, chained contextual or reverse substitution): what the face's
// executable lookups leave undone in those forms takes the presentation forms.
std::uint32_t gsub_unexecuted_features(const ttf::FontFace* face, const GsubPlan* plan);
bool gsub_is_mark(const ttf::FontFace* face, const GsubPlan* plan, std::uint32_t glyph);
// The glyph filter of the i-th planned lookup (null when it has none) and
// the steps its search spends on a glyph no subtable covers.
const std::uint64_t* gsub_filter(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i,
                                 std::uint32_t* miss_steps);
// Whether the filter lists the glyph (possibly covered).
inline bool gsub_filter_has(const std::uint64_t* bits, std::uint32_t glyph) {
    return glyph <= 0xFFFF && ((bits[(glyph & (GSUB_FILTER_BITS - 1)) >> 6] >> (glyph & 63)) & 1);
}
// Words the glyph filters had written so far in this process, a range of
// glyphs a word at a time.
std::uint64_t gsub_filter_words();
// Takes what a search spends on a glyph no subtable covers from the budget.
inline void gsub_spend_miss(std::uint64_t* budget, std::uint32_t miss_steps) {
    *budget -= *budget < miss_steps ? *budget : miss_steps;
}
// The substitute of the glyph, or the glyph itself.
std::uint32_t gsub_single(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i,
                          std::uint32_t glyph, std::uint64_t* budget = nullptr);
// The ligature starting at position pos of the run, or 0; *out_count further
// components whose run positions are in out.
std::uint32_t gsub_ligature(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i,
                            const std::uint32_t* glyphs, const std::uint8_t* consumed, std::uint64_t n,
                            std::uint64_t pos, std::uint32_t* out, std::uint64_t capacity,
                            std::uint64_t* out_count, std::uint64_t* budget = nullptr);
// Helpers of the reader.
std::uint32_t gsub_u16(const ttf::FontFace* face, std::uint64_t off);
bool gsub_tag_is(const ttf::FontFace* face, std::uint64_t off, const char* tag);
std::uint32_t gsub_feature_mask(const ttf::FontFace* face, std::uint64_t tag_off);
void gsub_add_lookup(GsubPlan* plan, std::uint32_t index, std::uint32_t mask);
void gsub_add_feature(const ttf::FontFace* face, GsubPlan* plan, std::uint64_t feature_list,
                      std::uint32_t index, std::uint32_t mask, std::uint64_t* reads);
std::int64_t gsub_coverage_index(const ttf::FontFace* face, std::uint64_t coverage, std::uint32_t glyph);
std::uint64_t gsub_lookup_table(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t i);
// Offset of subtable j of the Lookup, through an extension; 0 when absent
// or when an extension points to another extension.
std::uint64_t gsub_subtable(const ttf::FontFace* face, std::uint64_t lookup, std::uint64_t j);

// ---- Arabic joining and glyph mapping ----

// Joining forms (one byte per character).
inline constexpr std::uint8_t FORM_ISOLATED = 0, FORM_FINAL = 1, FORM_INITIAL = 2, FORM_MEDIAL = 3,
                              FORM_NONE = 254, FORM_UNSHAPED = 255;
inline constexpr std::uint32_t ARABIC_LAM = 0x0644;

bool joins_prev(std::uint8_t type);
bool joins_next(std::uint8_t type);
std::uint32_t form_feature_bit(std::uint8_t form);
// The number of AL characters; forms into char_forms.
std::uint64_t joining_forms(const UnicodeTable* t, const std::uint32_t* cps, const std::uint8_t* classes,
                            std::uint64_t count, std::uint8_t* char_forms);
// Glyphs of the run: mirrored on odd levels, then GSUB or presentation forms
// when the run holds an AL character.
void map_glyphs(const UnicodeTable* t, ttf::FontFace* face, const GsubPlan* plan, bool apply_gsub,
                const std::uint32_t* cps, const std::uint8_t* classes, const std::uint8_t* levels,
                std::uint64_t count, std::uint32_t* glyphs, std::uint8_t* consumed, std::uint8_t* char_forms,
                std::uint32_t* lig_components);

// ---- The shaping arena ----

inline constexpr std::size_t SHAPE_MAX_CHARS = BIDI_MAX_CHARS;
struct ShapingArena {
    std::uint32_t code_points[SHAPE_MAX_CHARS];
    std::uint32_t byte_offsets[SHAPE_MAX_CHARS + 2]; // [count] = text length
    std::uint8_t initial_classes[SHAPE_MAX_CHARS];
    std::uint8_t working_classes[SHAPE_MAX_CHARS];
    std::uint8_t levels[SHAPE_MAX_CHARS];
    std::uint8_t para_rtl[SHAPE_MAX_CHARS];
    std::uint8_t consumed[SHAPE_MAX_CHARS];
    std::uint8_t char_forms[SHAPE_MAX_CHARS];
    std::uint8_t line_levels[SHAPE_MAX_CHARS]; // indexed from the line start
    std::uint32_t glyphs[SHAPE_MAX_CHARS];
    std::uint32_t visual_map[SHAPE_MAX_CHARS]; // visual position -> line-relative index
    std::uint32_t visible[SHAPE_MAX_CHARS];    // the line's visible characters, visual order
    std::uint32_t lig_components[LIGATURE_MAX_PARTS];
    double advances[SHAPE_MAX_CHARS];
    double x_positions[SHAPE_MAX_CHARS]; // from the line start
    alignas(8) std::uint8_t bidi_scratch[bidi_scratch_size(SHAPE_MAX_CHARS)];
};

// A painter's shaping scratch: the character table, the arena of the last
// shaped text and the substitution plan of the last face shaped with.
struct Shaping {
    UnicodeTable* unicode_table;
    ShapingArena* arena;
    std::uint64_t shaped_count;
    std::uint8_t paragraph_rtl;
    std::uint64_t visual_count;
    GsubPlan gsub_plan;
    ttf::FontFace* gsub_face;
};
// The painter's shaping scratch, made on its first use; null (text then
// takes the simple path) while it cannot be had.
Shaping* shaping(painter::Painter* p);

// ---- Shaped text runs ----
// The text module offers every text here first; a text that needs no
// bidirectional shaping, or has more than SHAPE_MAX_CHARS code points, is
// declined (0) and takes the simple path. The arena holds one shaped text:
// shape, lay out and draw it before shaping the next. Ranges are character
// indices of the last shaped text.

// Code points of the text when it was shaped into the painter's arena, 0
// when the caller must use its simple path.
std::uint64_t shape_text(painter::Painter* p, const text::TextStyle* s, const char* text, std::uint64_t len);
// Byte offset of character i of the last shaped text (count gives len).
std::uint64_t byte_offset(painter::Painter* p, std::uint64_t i);
// Consumed by a ligature, or an explicit embedding control: no advance,
// never drawn.
bool is_skipped(painter::Painter* p, std::uint64_t i);
double advance_at(painter::Painter* p, const text::TextStyle* s, std::uint64_t i, std::uint64_t end);
double run_width(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end);
std::uint64_t index_at(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end,
                       double x);
// The line's end and the next line's start, in characters.
void line_break(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end,
                double max_width, std::uint64_t* line_end, std::uint64_t* next_start);
// Lays the line out in visual order: the arena's x_positions and visible
// list, and the painter's visual count; the line's width.
double reorder_line(painter::Painter* p, const text::TextStyle* s, std::uint64_t start, std::uint64_t end);
void raster_line(painter::Painter* p, const text::TextStyle* s, double x, double y, double dx, double dy);
double draw_line(painter::Painter* p, const text::TextStyle* s, std::uint32_t colour, std::uint64_t start,
                 std::uint64_t end, std::uint64_t align, double x, double y, double max_width);
double draw_ellipsized(painter::Painter* p, const text::TextStyle* s, std::uint32_t colour,
                       std::uint64_t start, std::uint64_t end, std::uint64_t align, double x, double y,
                       double max_width);
std::uint64_t draw_wrapped(painter::Painter* p, const text::TextStyle* s, std::uint32_t colour,
                           std::uint64_t end, std::uint64_t align, std::uint64_t max_lines, double x,
                           double y, double max_width, double line_height, bool draw);

} // namespace shape

// The shaping driver: code points to glyphs of the current face, with
// mirroring on right-to-left levels, Arabic joining forms, and either the
// face's GSUB lookups for the Arabic script or, without them, the Unicode
// presentation forms and lam ligatures.
#include "zel/text/shape.h"
#include "zel/text/ttf.h"

namespace shape {

namespace {

// Entries of map_glyphs's memo of glyphs (a power of two).
constexpr std::uint32_t GLYPH_MEMO = 64;
// Entries of the memo of single substitutions (a power of two), and the
// largest glyph of a face (lookups are at most GSUB_MAX_LOOKUPS < 65536).
constexpr std::uint32_t SINGLE_MEMO = 128, FACE_GLYPH_LIMIT = 0xFFFF;

// The nearest character before (dir -1) or after (dir +1) index i whose
// joining type is not T; its type, U when there is none.
std::uint8_t neighbour_type(const UnicodeTable* t, const std::uint32_t* cps, std::uint64_t count,
                            std::uint64_t i, int dir) {
    std::uint64_t k = i;
    while (dir < 0 ? k > 0 : k + 1 < count) {
        k = dir < 0 ? k - 1 : k + 1;
        const std::uint8_t type = joining_type(t, cps[k]);
        if (type != JOIN_T) return type;
    }
    return JOIN_U;
}

// Single substitutions of one text: a letter met again in the same lookup
// takes the substitute and the steps its first search found, as long as the
// budget still holds those steps (the search then runs the same way).
struct SingleMemo {
    struct Entry {
        std::uint32_t key; // lookup << 16 | glyph, plus 1 (0: empty)
        std::uint32_t glyph;
        std::uint64_t steps;
    };
    Entry e[SINGLE_MEMO] = {};
    std::uint32_t single(const ttf::FontFace* face, const GsubPlan* plan, std::uint64_t k,
                         std::uint32_t glyph, std::uint64_t* budget) {
        if (glyph > FACE_GLYPH_LIMIT) return gsub_single(face, plan, k, glyph, budget);
        const std::uint32_t key = (std::uint32_t(k) << 16 | glyph) + 1;
        Entry& m = e[(glyph ^ std::uint32_t(k) * 7) & (SINGLE_MEMO - 1)];
        if (m.key == key && *budget >= m.steps) {
            *budget -= m.steps;
            return m.glyph;
        }
        const std::uint64_t before = *budget;
        const std::uint32_t out = gsub_single(face, plan, k, glyph, budget);
        // A search the budget cut short is not kept.
        if (*budget > 0) m = {key, out, before - *budget};
        return out;
    }
};

// The same over the joining types of the text.
std::uint8_t neighbour_of(const std::uint8_t* types, std::uint64_t count, std::uint64_t i, int dir) {
    std::uint64_t k = i;
    while (dir < 0 ? k > 0 : k + 1 < count) {
        k = dir < 0 ? k - 1 : k + 1;
        if (types[k] != JOIN_T) return types[k];
    }
    return JOIN_U;
}

// The plan's single and ligature lookups; a lookup acts only through its
// features that are not in fallback (those are left to the presentation forms).
void apply_gsub(ttf::FontFace* face, const GsubPlan* plan, std::uint64_t count, std::uint32_t* glyphs,
                std::uint8_t* consumed, const std::uint8_t* char_forms, std::uint32_t* lig_components,
                std::uint32_t fallback) {
    // One shaped text spends at most this many steps, whatever the font.
    std::uint64_t budget = gsub_budget(count);
    SingleMemo memo;
    const std::uint64_t lookups = gsub_lookup_count(plan);
    for (std::uint64_t k = 0; k < lookups && budget > 0; ++k) {
        const std::uint32_t type = gsub_lookup_type(face, plan, k);
        if (type != LOOKUP_SINGLE && type != LOOKUP_LIGATURE) continue;
        const std::uint32_t mask = gsub_lookup_mask(plan, k) & ~fallback;
        if (mask == 0) continue;
        const bool every = (mask & FEATURES_EVERY) != 0;
        const bool ignore_marks = gsub_ignores_marks(face, plan, k);
        // Glyphs the lookup's filter does not list are passed over, with
        // the steps their search would have spent.
        std::uint32_t miss_steps = 0;
        const std::uint64_t* filter = gsub_filter(face, plan, k, &miss_steps);
        for (std::uint64_t i = 0; i < count && budget > 0; ++i) {
            if (char_forms[i] == FORM_UNSHAPED || consumed[i]) continue;
            if (!every && !(form_feature_bit(char_forms[i]) & mask)) continue;
            if (type == LOOKUP_SINGLE) {
                if (ignore_marks && gsub_is_mark(face, plan, glyphs[i])) continue;
                if (filter && !gsub_filter_has(filter, glyphs[i]))
                    gsub_spend_miss(&budget, miss_steps);
                else
                    glyphs[i] = memo.single(face, plan, k, glyphs[i], &budget);
                continue;
            }
            if (filter && !gsub_filter_has(filter, glyphs[i])) {
                gsub_spend_miss(&budget, miss_steps);
                continue;
            }
            std::uint64_t n = 0;
            const std::uint32_t lig = gsub_ligature(face, plan, k, glyphs, consumed, count, i, lig_components,
                                                    LIGATURE_MAX_PARTS, &n, &budget);
            if (lig == 0) continue;
            glyphs[i] = lig;
            for (std::uint64_t c = 0; c < n; ++c)
                consumed[lig_components[c]] = 1;
        }
    }
}

// The Unicode presentation forms of the forms whose feature bits are in
// fallback, and the lam ligatures when rlig is.
void apply_presentation_forms(const UnicodeTable* t, ttf::FontFace* face, const std::uint32_t* cps,
                              std::uint64_t count, std::uint32_t* glyphs, std::uint8_t* consumed,
                              const std::uint8_t* char_forms, std::uint32_t fallback) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t f = char_forms[i];
        if (f > FORM_MEDIAL || consumed[i]) continue;
        const std::uint32_t cp = cps[i];
        if ((fallback & FEATURE_RLIG) && cp == ARABIC_LAM && (f == FORM_INITIAL || f == FORM_MEDIAL)) {
            std::uint64_t j = i + 1;
            while (j < count && joining_type(t, cps[j]) == JOIN_T)
                ++j;
            // The ligature stands for lam and a final letter: formed with a
            // letter that joins on to the next one, it would break that join.
            if (j < count && char_forms[j] == FORM_FINAL) {
                const std::uint32_t lig = ligature_form(t, ARABIC_LAM, cps[j], f == FORM_MEDIAL ? 1 : 0);
                const std::uint32_t g = lig ? ttf::glyph_index(face, lig) : 0;
                if (g != 0) {
                    glyphs[i] = g;
                    consumed[j] = 1;
                    continue;
                }
            }
        }
        if (f == FORM_ISOLATED || !(fallback & form_feature_bit(f))) continue;
        const std::uint32_t p = presentation_form(t, cp, f);
        const std::uint32_t g = p ? ttf::glyph_index(face, p) : 0;
        if (g != 0) glyphs[i] = g;
    }
}

} // namespace

bool joins_prev(std::uint8_t type) {
    return type == JOIN_R || type == JOIN_D || type == JOIN_C;
}

bool joins_next(std::uint8_t type) {
    return type == JOIN_L || type == JOIN_D || type == JOIN_C;
}

std::uint32_t form_feature_bit(std::uint8_t form) {
    switch (form) {
    case FORM_ISOLATED:
        return FEATURE_ISOL;
    case FORM_FINAL:
        return FEATURE_FINA;
    case FORM_INITIAL:
        return FEATURE_INIT;
    case FORM_MEDIAL:
        return FEATURE_MEDI;
    default:
        return 0;
    }
}

std::uint64_t joining_forms(const UnicodeTable* t, const std::uint32_t* cps, const std::uint8_t* classes,
                            std::uint64_t count, std::uint8_t* char_forms) {
    std::uint64_t arabic = 0;
    bool after_al = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (classes[i] == BIDI_AL) {
            char_forms[i] = FORM_NONE;
            after_al = true;
            ++arabic;
        } else if (after_al && joining_type(t, cps[i]) == JOIN_T) {
            char_forms[i] = FORM_NONE;
        } else {
            char_forms[i] = FORM_UNSHAPED;
            after_al = false;
        }
    }
    if (arabic == 0) return 0;
    std::uint8_t types[SHAPE_MAX_CHARS];
    const std::uint64_t typed = count < SHAPE_MAX_CHARS ? count : SHAPE_MAX_CHARS;
    for (std::uint64_t i = 0; i < typed; ++i)
        types[i] = joining_type(t, cps[i]);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (char_forms[i] == FORM_UNSHAPED) continue;
        const std::uint8_t type = i < typed ? types[i] : joining_type(t, cps[i]);
        if (type != JOIN_R && type != JOIN_L && type != JOIN_D) continue;
        const std::uint8_t prev =
            typed == count ? neighbour_of(types, count, i, -1) : neighbour_type(t, cps, count, i, -1);
        const std::uint8_t next =
            typed == count ? neighbour_of(types, count, i, +1) : neighbour_type(t, cps, count, i, +1);
        const bool before = joins_prev(type) && joins_next(prev);
        const bool after = joins_next(type) && joins_prev(next);
        char_forms[i] = before && after ? FORM_MEDIAL
                        : before        ? FORM_FINAL
                        : after         ? FORM_INITIAL
                                        : FORM_ISOLATED;
    }
    return arabic;
}

void map_glyphs(const UnicodeTable* t, ttf::FontFace* face, const GsubPlan* plan, bool apply_gsub_lookups,
                const std::uint32_t* cps, const std::uint8_t* classes, const std::uint8_t* levels,
                std::uint64_t count, std::uint32_t* glyphs, std::uint8_t* consumed, std::uint8_t* char_forms,
                std::uint32_t* lig_components) {
    // A text repeats few letters: the glyph of each (code point, level
    // parity) is looked up once per call, in a small direct-mapped memo.
    struct Memo {
        std::uint32_t key; // cp << 1 | odd level, 1 + that (never 0) when filled
        std::uint32_t glyph;
    };
    Memo memo[GLYPH_MEMO] = {};
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t cp = cps[i];
        const std::uint32_t odd = levels[i] & 1;
        const std::uint32_t key = ((cp << 1) | odd) + 1;
        Memo& m = memo[(cp ^ (cp >> 6) ^ (odd << 5)) & (GLYPH_MEMO - 1)];
        const bool memo_ok = cp < UNICODE_END; // the key holds the code point whole
        consumed[i] = 0;
        if (memo_ok && m.key == key) {
            glyphs[i] = m.glyph;
            continue;
        }
        if (odd) {
            // A mirror image the face cannot show is not used.
            const std::uint32_t mirrored = mirror(t, cp);
            if (mirrored != cp && ttf::glyph_index(face, mirrored) != 0) cp = mirrored;
        }
        glyphs[i] = ttf::glyph_index(face, cp);
        if (memo_ok) m = {key, glyphs[i]};
    }
    if (joining_forms(t, cps, classes, count, char_forms) == 0) return;
    if (!apply_gsub_lookups || !gsub_ready(plan) || gsub_lookup_count(plan) == 0) {
        apply_presentation_forms(t, face, cps, count, glyphs, consumed, char_forms, FALLBACK_FEATURES);
        return;
    }
    // A form whose lookups the engine cannot execute all takes the
    // presentation forms, before the lookups that follow the positional
    // forms (rlig, liga) see the glyphs.
    const std::uint32_t fallback = gsub_unexecuted_features(face, plan);
    if (fallback != 0) apply_presentation_forms(t, face, cps, count, glyphs, consumed, char_forms, fallback);
    apply_gsub(face, plan, count, glyphs, consumed, char_forms, lig_components, fallback);
}

} // namespace shape

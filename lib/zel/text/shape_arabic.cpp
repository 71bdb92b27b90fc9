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
// The alefs that make a lam-alef ligature: with madda, with hamza above,
// with hamza below, plain.
constexpr std::uint32_t LAM_ALEF_ALEFS[] = {0x0622, 0x0623, 0x0625, 0x0627};

bool is_alef(std::uint32_t cp) {
    for (std::uint32_t a : LAM_ALEF_ALEFS)
        if (cp == a) return true;
    return false;
}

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

// Which of the plan's lookups a pass runs: all of them in plan order, or,
// on a face whose positional forms partly fall back, first those of the
// positional forms and then the others (rlig, liga, the required feature),
// so that the presentation forms come in between.
enum class Pass { EVERY_LOOKUP, POSITIONAL, LIGATURES };

// The work one shaped text spends on its lookups, whatever the passes.
struct GsubWork {
    std::uint64_t budget;
    SingleMemo memo;
};

// The plan's single and ligature lookups of one pass.
void apply_gsub(ttf::FontFace* face, const GsubPlan* plan, std::uint64_t count, std::uint32_t* glyphs,
                std::uint8_t* consumed, const std::uint8_t* char_forms, std::uint32_t* lig_components,
                Pass pass, GsubWork& work) {
    std::uint64_t& budget = work.budget;
    const std::uint64_t lookups = gsub_lookup_count(plan);
    for (std::uint64_t k = 0; k < lookups && budget > 0; ++k) {
        const std::uint32_t type = gsub_lookup_type(face, plan, k);
        if (type != LOOKUP_SINGLE && type != LOOKUP_LIGATURE) continue;
        const std::uint32_t mask = gsub_lookup_mask(plan, k);
        if (mask == 0) continue;
        const bool every = (mask & FEATURES_EVERY) != 0;
        if ((pass == Pass::POSITIONAL && every) || (pass == Pass::LIGATURES && !every)) continue;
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
                    glyphs[i] = work.memo.single(face, plan, k, glyphs[i], &budget);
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

// The next character after i whose joining type is not T; count when none.
std::uint64_t next_joining(const UnicodeTable* t, const std::uint32_t* cps, std::uint64_t count,
                           std::uint64_t i) {
    std::uint64_t j = i + 1;
    while (j < count && joining_type(t, cps[j]) == JOIN_T)
        ++j;
    return j;
}

// The lam ligature of a lam at i and the letter at j, when the lam joins on
// to a final letter and the ligature has a glyph; 0 otherwise. With
// lam_alef_only the four lam-alef ligatures alone, and only from the face's
// own character map.
std::uint32_t lam_ligature(const UnicodeTable* t, ttf::FontFace* face, const std::uint32_t* cps,
                           const std::uint8_t* char_forms, std::uint64_t count, std::uint64_t i,
                           std::uint64_t j, bool lam_alef_only) {
    const std::uint8_t f = char_forms[i];
    if (cps[i] != ARABIC_LAM || (f != FORM_INITIAL && f != FORM_MEDIAL)) return 0;
    // The ligature stands for lam and a final letter: formed with a
    // letter that joins on to the next one, it would break that join.
    if (j >= count || char_forms[j] != FORM_FINAL) return 0;
    if (lam_alef_only && !is_alef(cps[j])) return 0;
    const std::uint32_t lig = ligature_form(t, ARABIC_LAM, cps[j], f == FORM_MEDIAL ? 1 : 0);
    if (lig == 0) return 0;
    return lam_alef_only ? ttf::cmap_lookup(face, lig) : ttf::glyph_index(face, lig);
}

// The fallback of a face without usable lookups: the Unicode presentation
// forms of the joined letters and the lam ligatures.
void apply_presentation_forms(const UnicodeTable* t, ttf::FontFace* face, const std::uint32_t* cps,
                              std::uint64_t count, std::uint32_t* glyphs, std::uint8_t* consumed,
                              const std::uint8_t* char_forms) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t f = char_forms[i];
        if (f > FORM_MEDIAL || consumed[i]) continue;
        const std::uint32_t cp = cps[i];
        const std::uint64_t j = cp == ARABIC_LAM ? next_joining(t, cps, count, i) : count;
        if (const std::uint32_t g = lam_ligature(t, face, cps, char_forms, count, i, j, false)) {
            glyphs[i] = g;
            consumed[j] = 1;
            continue;
        }
        if (f == FORM_ISOLATED) continue;
        const std::uint32_t p = presentation_form(t, cp, f);
        const std::uint32_t g = p ? ttf::glyph_index(face, p) : 0;
        if (g != 0) glyphs[i] = g;
    }
}

// A face whose lookups of some positional forms the engine cannot execute:
// a letter of such a form that the face's own positional lookups left on
// its nominal glyph takes the presentation form.
void fill_positional_forms(const UnicodeTable* t, ttf::FontFace* face, const std::uint32_t* cps,
                           std::uint64_t count, std::uint32_t* glyphs, const std::uint8_t* consumed,
                           const std::uint8_t* char_forms, std::uint32_t fallback) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t f = char_forms[i];
        if (f == FORM_ISOLATED || f > FORM_MEDIAL || consumed[i] || !(fallback & form_feature_bit(f)))
            continue;
        if (glyphs[i] != ttf::glyph_index(face, cps[i])) continue;
        const std::uint32_t p = presentation_form(t, cps[i], f);
        const std::uint32_t g = p ? ttf::glyph_index(face, p) : 0;
        if (g != 0) glyphs[i] = g;
    }
}

// A face whose required ligatures the engine cannot all execute: a lam and
// alef its lookups left apart take the face's own lam-alef ligature. Other
// lam ligatures are not formed: such faces draw those pairs as two letters.
void fill_lam_alef(const UnicodeTable* t, ttf::FontFace* face, const std::uint32_t* cps, std::uint64_t count,
                   std::uint32_t* glyphs, std::uint8_t* consumed, const std::uint8_t* char_forms) {
    for (std::uint64_t i = 0; i < count; ++i) {
        if (cps[i] != ARABIC_LAM || consumed[i]) continue;
        const std::uint64_t j = next_joining(t, cps, count, i);
        if (j >= count || consumed[j]) continue;
        if (const std::uint32_t g = lam_ligature(t, face, cps, char_forms, count, i, j, true)) {
            glyphs[i] = g;
            consumed[j] = 1;
        }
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
        apply_presentation_forms(t, face, cps, count, glyphs, consumed, char_forms);
        return;
    }
    // One shaped text spends at most this many steps, whatever the font.
    GsubWork work{gsub_budget(count), {}};
    const std::uint32_t fallback = gsub_unexecuted_features(face, plan);
    if (fallback == 0) {
        apply_gsub(face, plan, count, glyphs, consumed, char_forms, lig_components, Pass::EVERY_LOOKUP, work);
        return;
    }
    // Every lookup the engine can execute runs; the presentation forms fill
    // in only what those left undone, before the ligature lookups see the
    // glyphs.
    apply_gsub(face, plan, count, glyphs, consumed, char_forms, lig_components, Pass::POSITIONAL, work);
    fill_positional_forms(t, face, cps, count, glyphs, consumed, char_forms, fallback);
    apply_gsub(face, plan, count, glyphs, consumed, char_forms, lig_components, Pass::LIGATURES, work);
    if (fallback & FEATURE_RLIG) fill_lam_alef(t, face, cps, count, glyphs, consumed, char_forms);
}

} // namespace shape

// The explicit stage of the bidirectional algorithm: matching isolate
// initiators with their PDIs, and the embedding levels and overrides of the
// directional status stack.
#include "zel/text/shape.h"
#include "zel/text/shape_bidi_internal.h"

namespace shape {

using namespace bidi_internal;

// Pairs isolates and then assigns embedding levels, in two passes over characters s up to e that
// share the scratch arrays in the work area. The pairing pass counts nested initiators forward
// from each one and has to run first, because the level pass reads matching_pdi to bound the text
// an FSI looks at. The level pass walks the characters once with a stack of level, override and
// isolate flag. It reads initial_classes and writes its results to levels and working_classes.
void bidi_match_isolates(BidiWork* w, std::size_t s, std::size_t e) {
    Scratch sc = scratch_of(w);
    const std::uint8_t* cls = w->initial_classes;
    // Cleared up front because the pairing loop writes only the matches it finds.
    for (std::size_t i = s; i < e; ++i) {
        sc.matching_pdi[i] = NONE;
        sc.pdi_matched[i] = 0;
    }
    for (std::size_t i = s; i < e; ++i) {
        if (!is_isolate_initiator(cls[i])) continue;
        std::size_t depth = 1;
        for (std::size_t j = i + 1; j < e; ++j) {
            std::uint8_t c = cls[j];
            if (is_isolate_initiator(c)) {
                ++depth;
            } else if (c == BIDI_PDI) {
                // For RLI LRI PDI PDI, the depth from the RLI goes 1, 2, 1, 0, so it pairs with
                // the last PDI.
                if (--depth == 0) {
                    sc.matching_pdi[i] = std::uint32_t(j);
                    sc.pdi_matched[j] = 1;
                    break;
                }
            } else if (c == BIDI_B) {
                break;
            }
        }
    }
}

void bidi_explicit(BidiWork* w, std::size_t s, std::size_t e, std::uint8_t level) {
    Scratch sc = scratch_of(w);
    std::uint8_t* stack = sc.status_stack;
    std::size_t depth = 1; // entries on the stack
    // This base entry is never popped, so depth stays at least 1 and the top_ readers have an
    // entry to read.
    stack[0] = level;
    stack[1] = 0;
    stack[2] = 0;
    std::size_t overflow_isolates = 0, overflow_embeddings = 0, valid_isolates = 0;
    constexpr std::size_t E = BIDI_STATUS_BYTES;
    auto top_level = [&] { return stack[(depth - 1) * E]; };
    auto top_override = [&] { return stack[(depth - 1) * E + 1]; };
    auto top_isolate = [&] { return stack[(depth - 1) * E + 2] != 0; };
    auto push = [&](std::uint8_t l, std::uint8_t ov, std::uint8_t iso) {
        stack[depth * E] = l;
        stack[depth * E + 1] = ov;
        stack[depth * E + 2] = iso;
        ++depth;
    };
    auto apply_override = [&](std::size_t i) {
        std::uint8_t ov = top_override();
        if (ov == OVERRIDE_LTR)
            w->working_classes[i] = BIDI_L;
        else if (ov == OVERRIDE_RTL)
            w->working_classes[i] = BIDI_R;
    };
    for (std::size_t i = s; i < e; ++i) {
        std::uint8_t c = w->initial_classes[i];
        switch (c) {
        case BIDI_LRE:
        case BIDI_LRO:
        case BIDI_RLE:
        case BIDI_RLO: {
            bool rtl = c == BIDI_RLE || c == BIDI_RLO;
            std::uint8_t nl = rtl ? next_odd_level(top_level()) : next_even_level(top_level());
            w->levels[i] = top_level();
            // After one overflow, deeper openers are refused even if their level would fit, so
            // that each PDF still meets its own opener. With a limit of 125 and the top at 124, an
            // LRE overflows and an RLE after it is counted too.
            if (nl <= BIDI_MAX_DEPTH && overflow_isolates == 0 && overflow_embeddings == 0) {
                std::uint8_t ov = c == BIDI_RLO ? OVERRIDE_RTL : c == BIDI_LRO ? OVERRIDE_LTR : OVERRIDE_NONE;
                push(nl, ov, 0);
            } else if (overflow_isolates == 0) {
                ++overflow_embeddings;
            }
            w->working_classes[i] = BIDI_BN;
            break;
        }
        case BIDI_LRI:
        case BIDI_RLI:
        case BIDI_FSI: {
            // Read before the push: the initiator belongs to the text around the isolate.
            w->levels[i] = top_level();
            apply_override(i);
            bool rtl = c == BIDI_RLI;
            if (c == BIDI_FSI) {
                // An FSI without a PDI looks as far as e.
                std::size_t end = sc.matching_pdi[i] != NONE ? sc.matching_pdi[i] : e;
                rtl = first_strong(w->initial_classes, i + 1, end, true) == 1;
            }
            std::uint8_t nl = rtl ? next_odd_level(top_level()) : next_even_level(top_level());
            if (nl <= BIDI_MAX_DEPTH && overflow_isolates == 0 && overflow_embeddings == 0) {
                ++valid_isolates;
                push(nl, OVERRIDE_NONE, 1);
            } else {
                ++overflow_isolates;
            }
            break;
        }
        case BIDI_PDI:
            if (overflow_isolates > 0) {
                --overflow_isolates;
            } else if (valid_isolates > 0) {
                // Embeddings that overflowed inside this isolate end with it.
                overflow_embeddings = 0;
                // Embeddings left open inside the isolate are popped along with its own entry.
                while (depth > 1) {
                    bool iso = top_isolate();
                    --depth;
                    if (iso) break;
                }
                --valid_isolates;
            }
            // Read after the pops, so a matched PDI gets its initiator's level.
            w->levels[i] = top_level();
            apply_override(i);
            break;
        case BIDI_PDF:
            w->levels[i] = top_level();
            if (overflow_isolates == 0) {
                if (overflow_embeddings > 0)
                    --overflow_embeddings;
                else if (!top_isolate() && depth >= 2)
                    --depth;
            }
            w->working_classes[i] = BIDI_BN;
            break;
        case BIDI_B:
            w->levels[i] = level;
            break;
        case BIDI_BN:
            w->levels[i] = top_level();
            break;
        default:
            w->levels[i] = top_level();
            apply_override(i);
            break;
        }
    }
}

} // namespace shape

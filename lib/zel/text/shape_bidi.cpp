// The bidirectional algorithm of the shape module: paragraphs, level runs
// and isolating run sequences, the weak, neutral and bracket rules and the
// implicit levels (the explicit stage is in shape_bidi_explicit.cpp, the
// line stage in shape_bidi_line.cpp). Everything works on the arrays the
// caller hands in (the shaping arena or stand-alone buffers), so nothing
// here allocates.
#include "zel/text/shape.h"

#include <cstring>
#include <emmintrin.h>
#include <initializer_list>
#include <type_traits>

#include "zel/text/shape_bidi_internal.h"

namespace shape {

using namespace bidi_internal;

namespace {

// One paragraph [s, e) whose initial classes are the bits of has.
void resolve_paragraph(BidiWork* w, std::size_t s, std::size_t e, std::uint8_t level, std::uint32_t has);

} // namespace

bool needs_bidi(const UnicodeTable* t, const std::uint32_t* cps, std::size_t count, int direction) {
    if (direction == DIRECTION_RTL) return true;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t c = bidi_class(t, cps[i]);
        if (c == BIDI_R || c == BIDI_AL || c == BIDI_AN || c == BIDI_RLE || c == BIDI_RLO || c == BIDI_RLI)
            return true;
    }
    return false;
}

void bidi_work_init(BidiWork* w, const UnicodeTable* t, const std::uint32_t* cps, std::size_t count,
                    std::uint8_t* initial_classes, std::uint8_t* working_classes, std::uint8_t* levels,
                    std::uint8_t* para_rtl, std::uint8_t* scratch) {
    w->table = t;
    w->code_points = cps;
    w->char_count = count;
    w->initial_classes = initial_classes;
    w->working_classes = working_classes;
    w->levels = levels;
    w->para_rtl = para_rtl;
    w->scratch = scratch;
}

void bidi_work_bind(BidiWork* w, const UnicodeTable* t, const std::uint32_t* cps, std::size_t count,
                    BidiBuffers* b) {
    if (count > BIDI_MAX_CHARS) count = BIDI_MAX_CHARS;
    bidi_work_init(w, t, cps, count, b->initial_classes, b->working_classes, b->levels, b->para_rtl,
                   b->scratch);
}

int first_strong(const std::uint8_t* classes, std::size_t s, std::size_t e, bool stop_at_pdi) {
    std::size_t depth = 0;
    for (std::size_t i = s; i < e; ++i) {
        std::uint8_t c = classes[i];
        if (is_isolate_initiator(c)) {
            ++depth;
        } else if (c == BIDI_PDI) {
            if (depth > 0)
                --depth;
            else if (stop_at_pdi)
                return -1;
        } else if (c == BIDI_B) {
            return -1;
        } else if (depth == 0) {
            if (c == BIDI_L) return 0;
            if (c == BIDI_R || c == BIDI_AL) return 1;
        }
    }
    return -1;
}

void bidi_resolve(BidiWork* w, int direction) {
    std::size_t n = w->char_count;
    const UnicodeTable* t = w->table;
    const std::uint32_t* cps = w->code_points;
    std::uint8_t* ic = w->initial_classes;
    std::uint8_t* wc = w->working_classes;
    std::uint32_t has = 0;
    auto classify = [&](const UnicodeTable* table) {
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t c = bidi_class(table, cps[i]);
            ic[i] = c;
            wc[i] = c;
            has |= 1u << c;
        }
    };
    // Two copies of the loop, so that the one that runs tests no table.
    if (t)
        classify(t);
    else
        classify(nullptr);
    std::size_t s = 0;
    while (s < n) {
        std::size_t e = n;
        std::uint32_t para_has = has;
        if (has & (1u << BIDI_B)) {
            // Several paragraphs: each ends after its separator.
            e = s;
            para_has = 0;
            while (e < n && ic[e] != BIDI_B)
                para_has |= 1u << ic[e++];
            if (e < n) para_has |= 1u << ic[e++];
        }
        bool rtl = false;
        if (direction == DIRECTION_RTL)
            rtl = true;
        else if (direction == DIRECTION_AUTO)
            rtl = first_strong(ic, s, e, false) == 1;
        resolve_paragraph(w, s, e, rtl ? 1 : 0, para_has);
        std::memset(w->para_rtl + s, rtl ? 1 : 0, e - s);
        s = e;
    }
}

std::uint8_t bidi_neighbour_level(const BidiWork* w, std::size_t i, int dir, std::size_t s, std::size_t e,
                                  std::uint8_t level) {
    if (dir < 0) {
        while (i > s) {
            --i;
            if (w->working_classes[i] != BIDI_BN) return w->levels[i];
        }
    } else {
        for (++i; i < e; ++i)
            if (w->working_classes[i] != BIDI_BN) return w->levels[i];
    }
    return level;
}

namespace {

// Index of the k-th character of a sequence: through the sequence array, or
// straight into one range when the paragraph has a single level run.
struct SeqIx {
    const std::uint32_t* seq;
    std::size_t operator()(std::size_t k) const { return seq[k]; }
};
struct RangeIx {
    std::size_t s;
    std::size_t operator()(std::size_t k) const { return s + k; }
};

constexpr std::uint32_t bit(std::uint8_t c) {
    return 1u << c;
}

constexpr std::uint32_t EXPLICIT_OR_REMOVED = bit(BIDI_BN) | bit(BIDI_LRE) | bit(BIDI_LRO) | bit(BIDI_RLE) |
                                              bit(BIDI_RLO) | bit(BIDI_PDF) | bit(BIDI_LRI) | bit(BIDI_RLI) |
                                              bit(BIDI_FSI) | bit(BIDI_PDI);

// I1, I2: the level increment by working class, for even and odd levels.
constexpr std::uint8_t implicit_raise(std::uint8_t level, std::uint8_t c) {
    if (!(level & 1)) return c == BIDI_R ? 1 : (c == BIDI_AN || c == BIDI_EN) ? 2 : 0;
    return (c == BIDI_L || c == BIDI_EN || c == BIDI_AN) ? 1 : 0;
}

template <typename Ix>
void resolve_brackets(BidiWork* w, const Ix& ix, std::size_t m, std::uint8_t e0, std::uint8_t sos) {
    Scratch sc = scratch_of(w);
    std::uint8_t* wc = w->working_classes;
    std::uint32_t* pairs = sc.bracket_pairs;
    std::uint32_t* stack = sc.bracket_stack;
    std::size_t npairs = 0, depth = 0;

    // BD16. Every paired bracket's own class is ON (the table's tests hold
    // it), so separators and terminators that W6 made ON need no search.
    // Returns false when the stack is full, which ends the search.
    // A text repeats its few brackets: the searches' answers are kept in a
    // small memo by code point (slot cp % MEMO_SLOTS).
    constexpr std::size_t MEMO_SLOTS = 16;
    struct Memo {
        std::uint32_t cp;
        std::uint32_t closing; // canonical form of an opening bracket's pair
        std::uint64_t entry;
    } memo[MEMO_SLOTS];
    // Empty: each slot holds a code point that belongs to another slot.
    for (std::size_t slot = 0; slot < MEMO_SLOTS; ++slot)
        memo[slot].cp = std::uint32_t((slot + 1) % MEMO_SLOTS);
    auto bracket = [&](std::size_t k) {
        std::size_t i = ix(k);
        std::uint32_t cp = w->code_points[i];
        Memo& e = memo[cp % MEMO_SLOTS];
        if (e.cp != cp) {
            // One search gives type, pair and canonical form.
            e.cp = cp;
            e.entry = pair_entry(w->table, cp);
            std::uint32_t type = std::uint32_t((e.entry >> PAIR_TYPE_SHIFT) & PAIR_TYPE_MASK);
            e.closing = type == BRACKET_OPEN
                            ? canonical_bracket(w->table,
                                                std::uint32_t((e.entry >> PAIR_MIRROR_SHIFT) & PAIR_CP_MASK))
                            : 0;
        }
        std::uint64_t entry = e.entry;
        std::uint32_t type = std::uint32_t((entry >> PAIR_TYPE_SHIFT) & PAIR_TYPE_MASK);
        if (type == BRACKET_OPEN) {
            if (depth == BIDI_BRACKET_ENTRIES) return false;
            stack[depth * 2] = e.closing;
            stack[depth * 2 + 1] = std::uint32_t(k);
            ++depth;
        } else if (type == BRACKET_CLOSE) {
            std::uint32_t canon = std::uint32_t((entry >> PAIR_CANONICAL_SHIFT) & PAIR_CANONICAL_MASK);
            std::uint32_t want = canon ? canon : cp;
            for (std::size_t d = depth; d-- > 0;) {
                if (stack[d * 2] != want) continue;
                std::uint32_t open = stack[d * 2 + 1];
                std::size_t at = npairs;
                while (at > 0 && pairs[(at - 1) * 2] > open) {
                    pairs[at * 2] = pairs[(at - 1) * 2];
                    pairs[at * 2 + 1] = pairs[(at - 1) * 2 + 1];
                    --at;
                }
                pairs[at * 2] = open;
                pairs[at * 2 + 1] = std::uint32_t(k);
                ++npairs;
                depth = d;
                break;
            }
        }
        return true;
    };
    // The candidates are gathered a chunk at a time without a branch on
    // the class (ON characters come too irregularly to predict), then
    // searched.
    constexpr std::size_t CHUNK = 256;
    std::uint16_t found[CHUNK];
    const std::uint8_t* ic = w->initial_classes;
    for (std::size_t base = 0; base < m; base += CHUNK) {
        std::size_t end = m - base < CHUNK ? m : base + CHUNK, count = 0, k = base;
        if constexpr (std::is_same_v<Ix, RangeIx>) {
            // Sixteen characters a step where the sequence is one range.
            const __m128i on = _mm_set1_epi8(char(BIDI_ON));
            for (; k + 16 <= end; k += 16) {
                std::size_t i = ix(k);
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wc + i));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ic + i));
                unsigned bits =
                    unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, on), _mm_cmpeq_epi8(b, on))));
                while (bits) {
                    found[count++] = std::uint16_t(k - base + unsigned(__builtin_ctz(bits)));
                    bits &= bits - 1;
                }
            }
        }
        for (; k < end; ++k) {
            std::size_t i = ix(k);
            found[count] = std::uint16_t(k - base);
            count += (wc[i] == BIDI_ON) & (ic[i] == BIDI_ON);
        }
        for (std::size_t f = 0; f < count; ++f)
            if (!bracket(base + found[f])) goto paired;
    }
paired:

    // N0 for each pair in order of its opening bracket.
    std::uint8_t d = e0 & 1;
    for (std::size_t p = 0; p < npairs; ++p) {
        std::size_t open = pairs[p * 2], close = pairs[p * 2 + 1];
        bool same = false, opposite = false;
        for (std::size_t k = open + 1; k < close && !same; ++k) {
            std::uint8_t sd = strong_direction(wc[ix(k)]);
            if (sd == d)
                same = true;
            else if (sd == 1 - d)
                opposite = true;
        }
        std::uint8_t dir;
        if (same) {
            dir = d;
        } else if (opposite) {
            std::uint8_t ctx = sos;
            for (std::size_t k = open; k-- > 0;) {
                std::uint8_t sd = strong_direction(wc[ix(k)]);
                if (sd != NO_DIRECTION) {
                    ctx = sd;
                    break;
                }
            }
            dir = ctx == 1 - d ? std::uint8_t(1 - d) : d;
        } else {
            continue;
        }
        std::uint8_t cls = dir ? BIDI_R : BIDI_L;
        for (std::size_t b : {open, close}) {
            wc[ix(b)] = cls;
            for (std::size_t k = b + 1; k < m && w->initial_classes[ix(k)] == BIDI_NSM; ++k)
                wc[ix(k)] = cls;
        }
    }
}

// W2, W3 of the single-sequence path, sixteen characters a step over
// blocks * 16 classes: last is the last strong class (L, R or AL) before
// them. Adds the bit of AN to *made where a digit became AN; returns the
// last strong class in the blocks (last when there is none).
std::uint8_t w23_blocks(std::uint8_t* wc, std::size_t blocks, std::uint8_t last, std::uint32_t* made) {
    const __m128i none = _mm_set1_epi8(char(0xFF)), al = _mm_set1_epi8(char(BIDI_AL));
    alignas(16) static constexpr std::uint8_t low[4][16] = {
        {0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    auto mask_low = [&](int s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(low[s])); };
    auto pick = [](__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    };
    bool an = false;
    for (std::size_t b = 0; b < blocks; ++b) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wc + b * 16));
        __m128i is_al = _mm_cmpeq_epi8(c, al);
        __m128i strong = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(char(BIDI_L))),
                                                   _mm_cmpeq_epi8(c, _mm_set1_epi8(char(BIDI_R)))),
                                      is_al);
        // Each lane takes the last strong class at or before it.
        __m128i v = pick(strong, c, none);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 1), mask_low(0)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 2), mask_low(1)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 4), mask_low(2)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 8), mask_low(3)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_set1_epi8(char(last)), v);
        // W2: a digit after AL is AN (a digit is not strong, so the class
        // at its lane is the one before it); W3: AL is R.
        __m128i to_an = _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(char(BIDI_EN))), _mm_cmpeq_epi8(v, al));
        __m128i nc = pick(is_al, _mm_set1_epi8(char(BIDI_R)), c);
        nc = pick(to_an, _mm_set1_epi8(char(BIDI_AN)), nc);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wc + b * 16), nc);
        an |= _mm_movemask_epi8(to_an) != 0;
        last = std::uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 15)));
    }
    if (an) *made |= 1u << BIDI_AN;
    return last;
}

// N1, N2, I1, I2 of the single-sequence path (see there), sixteen
// characters a step over blocks * 16 characters: before and after are the
// directions of the last strong character before the blocks and the first
// one past them. Writes the resolved classes into wc and the levels into lv;
// returns the direction of the last strong character in the blocks (before
// when there is none).
std::uint8_t settle_blocks(std::uint8_t* wc, std::uint8_t* lv, std::size_t blocks, std::uint8_t before,
                           std::uint8_t after, std::uint8_t e0) {
    const __m128i none = _mm_set1_epi8(char(0xFF)), zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    // A direction per character, 0xFF for a neutral (the classes of
    // is_neutral_or_isolate: B, S, WS, ON and the isolates).
    auto directions = [&](__m128i c, __m128i* neutral) {
        __m128i a = _mm_sub_epi8(c, _mm_set1_epi8(char(BIDI_B)));
        __m128i b = _mm_sub_epi8(c, _mm_set1_epi8(char(BIDI_LRI)));
        __m128i n = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(a, _mm_set1_epi8(3)), a),
                                 _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(3)), b));
        *neutral = n;
        __m128i strong = _mm_andnot_si128(_mm_cmpeq_epi8(c, zero), one); // L -> 0, the rest 1
        return _mm_or_si128(n, strong);
    };
    auto pick = [](__m128i mask, __m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    };
    // The lowest 1, 2, 4, 8 lanes set, for the shifts that fill forwards.
    alignas(16) static constexpr std::uint8_t low[4][16] = {
        {0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    auto mask_low = [&](int s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(low[s])); };
    // Backward: the direction of the next strong character, into lv.
    for (std::size_t b = blocks; b-- > 0;) {
        __m128i n;
        __m128i v = directions(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wc + b * 16)), &n);
        // Each lane takes the first direction at or after it.
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(none, 15)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_srli_si128(v, 2), _mm_slli_si128(none, 14)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_srli_si128(v, 4), _mm_slli_si128(none, 12)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_srli_si128(v, 8), _mm_slli_si128(none, 8)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_set1_epi8(char(after)), v);
        // After each lane: the next lane's, and past the block the carry.
        __m128i next = _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(_mm_set1_epi8(char(after)), 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lv + b * 16), next);
        after = std::uint8_t(_mm_cvtsi128_si32(v));
    }
    // Forward: the direction before each lane, then the classes and levels.
    const __m128i embedding = _mm_set1_epi8(char(e0 & 1)), level = _mm_set1_epi8(char(e0));
    const bool odd = e0 & 1;
    for (std::size_t b = 0; b < blocks; ++b) {
        __m128i n;
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wc + b * 16));
        __m128i v = directions(c, &n);
        // Each lane takes the last direction at or before it.
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 1), mask_low(0)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 2), mask_low(1)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 4), mask_low(2)), v);
        v = pick(_mm_cmpeq_epi8(v, none), _mm_or_si128(_mm_slli_si128(v, 8), mask_low(3)), v);
        const __m128i carry = _mm_set1_epi8(char(before));
        v = pick(_mm_cmpeq_epi8(v, none), carry, v);
        __m128i prev = _mm_or_si128(_mm_slli_si128(v, 1), _mm_and_si128(mask_low(0), carry));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lv + b * 16));
        __m128i dir =
            _mm_or_si128(_mm_and_si128(prev, next), _mm_and_si128(_mm_xor_si128(prev, next), embedding));
        __m128i cls = pick(n, dir, c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wc + b * 16), cls);
        // I1, I2: even levels raise R by one and EN, AN by two; odd ones
        // raise L, EN and AN by one.
        __m128i is_num = _mm_or_si128(_mm_cmpeq_epi8(cls, _mm_set1_epi8(char(BIDI_EN))),
                                      _mm_cmpeq_epi8(cls, _mm_set1_epi8(char(BIDI_AN))));
        __m128i raise;
        if (odd)
            raise = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(cls, zero), is_num), one);
        else
            raise = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(cls, one), one),
                                 _mm_and_si128(is_num, _mm_set1_epi8(2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lv + b * 16), _mm_add_epi8(level, raise));
        before = std::uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 15)));
    }
    return before;
}

// W1-W7, N0-N2 on one isolating run sequence; has: the classes present.
// With set_levels (for a sequence that is the whole paragraph) it also
// applies I1 and I2; otherwise later sequences still read the embedding
// levels of their neighbours, and the paragraph raises levels at the end.
template <typename Ix>
void resolve_sequence(BidiWork* w, const Ix& ix, std::size_t m, std::size_t s, std::size_t e,
                      std::uint8_t level, std::uint32_t has, bool set_levels) {
    if (m == 0) return;
    std::uint8_t* wc = w->working_classes;
    std::size_t first = ix(0), last = ix(m - 1);
    std::uint8_t e0 = w->levels[first];
    std::uint8_t lb = bidi_neighbour_level(w, first, -1, s, e, level);
    std::uint8_t sos = e0 > lb ? e0 & 1 : lb & 1;
    std::uint8_t la = is_isolate_initiator(w->initial_classes[last])
                          ? level
                          : bidi_neighbour_level(w, last, 1, s, e, level);
    std::uint8_t eos = e0 > la ? e0 & 1 : la & 1;
    std::uint8_t sos_class = sos ? BIDI_R : BIDI_L;

    // Which classes occur decides which rules can change anything.
    // W1.
    if (has & bit(BIDI_NSM)) {
        std::uint8_t prev = sos_class;
        for (std::size_t k = 0; k < m; ++k) {
            std::uint8_t c = wc[ix(k)];
            if (c == BIDI_NSM) {
                c = (is_isolate_initiator(prev) || prev == BIDI_PDI) ? BIDI_ON : prev;
                wc[ix(k)] = c;
                has |= bit(c);
            }
            prev = c;
        }
    }
    // W2, W3, free of branches on the class: strong letters, digits and
    // spaces alternate too often to predict.
    if (has & bit(BIDI_AL)) {
        // AL -> R; EN -> AN after AL (the row: whether the last strong
        // letter was AL); anything else stays.
        static constexpr struct W23 {
            std::uint8_t v[2][CLASS_SLOTS];
            constexpr W23() : v{} {
                for (std::uint8_t r = 0; r < 2; ++r)
                    for (std::uint8_t c = 0; c < CLASS_SLOTS; ++c)
                        v[r][c] = c == BIDI_AL ? BIDI_R : (c == BIDI_EN && r) ? BIDI_AN : c;
            }
        } w23;
        constexpr std::uint32_t strong_bits = bit(BIDI_L) | bit(BIDI_R) | bit(BIDI_AL);
        std::uint8_t after_al = sos_class == BIDI_AL;
        std::uint32_t made = 0;
        std::size_t k = 0;
        if constexpr (std::is_same_v<Ix, RangeIx>) {
            std::size_t blocks = m / 16;
            if (blocks) {
                std::uint8_t last = w23_blocks(wc + ix(0), blocks, sos_class, &made);
                after_al = last == BIDI_AL;
                k = blocks * 16;
            }
        }
        for (; k < m; ++k) {
            std::size_t i = ix(k);
            std::uint8_t c = wc[i];
            std::uint8_t nc = w23.v[after_al][c];
            std::uint8_t strong = (strong_bits >> c) & 1;
            after_al = std::uint8_t((c == BIDI_AL) | (after_al & (strong ^ 1)));
            made |= bit(nc);
            wc[i] = nc;
        }
        has |= made & bit(BIDI_AN);
    }
    // W4-W7 in one pass. W4 and W5 read the classes after W3: a separator
    // that W4 changes has a number on both sides, so it never borders a run
    // of terminators, nor reads a neighbour that W4 changed.
    if (has & (bit(BIDI_ES) | bit(BIDI_ET) | bit(BIDI_CS) | bit(BIDI_EN))) {
        const bool w4 = (has & (bit(BIDI_ES) | bit(BIDI_CS))) && (has & (bit(BIDI_EN) | bit(BIDI_AN)));
        const bool w5 = (has & bit(BIDI_ET)) && (has & bit(BIDI_EN));
        constexpr std::uint32_t strong_bits = bit(BIDI_L) | bit(BIDI_R);
        constexpr std::uint32_t weak_bits = bit(BIDI_ES) | bit(BIDI_ET) | bit(BIDI_CS) | bit(BIDI_EN);
        std::uint8_t strong = sos_class;
        std::uint8_t prev = BIDI_ON; // class after W3 of the character before; none at the start
        bool made_on = false;
        for (std::size_t k = 0; k < m; ++k) {
            std::size_t i = ix(k);
            std::uint8_t c = wc[i];
            strong = (strong_bits >> c) & 1 ? c : strong;
            if (!((weak_bits >> c) & 1)) {
                prev = c;
                continue;
            }
            if (c == BIDI_ET) {
                std::size_t j = k + 1;
                while (j < m && wc[ix(j)] == BIDI_ET)
                    ++j;
                bool en = w5 && ((k > 0 && prev == BIDI_EN) || (j < m && wc[ix(j)] == BIDI_EN));
                std::uint8_t cls = !en ? BIDI_ON : strong == BIDI_L ? BIDI_L : BIDI_EN; // W5, W6, W7
                made_on |= !en;
                for (std::size_t x = k; x < j; ++x)
                    wc[ix(x)] = cls;
                k = j - 1;
                prev = BIDI_ET;
                continue;
            }
            std::uint8_t nc = c;
            if (c != BIDI_EN) {
                nc = BIDI_ON; // W6
                if (w4 && k > 0 && k + 1 < m) {
                    std::uint8_t b = wc[ix(k + 1)];
                    if (c == BIDI_ES && prev == BIDI_EN && b == BIDI_EN)
                        nc = BIDI_EN;
                    else if (c == BIDI_CS && prev == b && (prev == BIDI_EN || prev == BIDI_AN))
                        nc = prev;
                }
                made_on |= nc == BIDI_ON;
            }
            if (nc == BIDI_EN && strong == BIDI_L) nc = BIDI_L; // W7
            wc[i] = nc;
            prev = c;
        }
        if (made_on) has |= bit(BIDI_ON);
    }
    // N0: brackets are ON.
    if (has & bit(BIDI_ON)) resolve_brackets(w, ix, m, e0, sos);

    // N1, N2: after the weak rules every character is a neutral or L, R,
    // EN or AN; all characters of a sequence share the level e0.
    std::uint8_t embedding = e0 & 1;
    if (set_levels) {
        // The sequence is the whole paragraph, so its levels are free to hold
        // the direction of the next strong character while a backward pass
        // finds it; then one forward pass settles classes and levels (I1,
        // I2). Both are free of branches on the class: words and spaces
        // alternate too often to predict. Here every character left is a
        // neutral or L, R, EN or AN (no isolate, embedding or removed
        // character reaches this path), so the directions before and after
        // a neutral are 0 or 1: between two of the same it takes that one,
        // else the embedding direction.
        static_assert(BIDI_L == 0 && BIDI_R == 1, "a direction is its strong class");
        // I1, I2 by the parity of e0.
        static constexpr struct Raise {
            std::uint8_t v[2][CLASS_SLOTS];
            constexpr Raise() : v{} {
                for (std::uint8_t p = 0; p < 2; ++p)
                    for (std::uint8_t c = 0; c < CLASS_SLOTS; ++c)
                        v[p][c] = implicit_raise(p, c);
            }
        } raises;
        const std::uint8_t* raise = raises.v[e0 & 1];
        std::uint8_t* lv = w->levels;
        // Whole blocks of sixteen where the sequence is one range, the rest
        // one by one.
        std::size_t blocks = 0;
        if constexpr (std::is_same_v<Ix, RangeIx>) blocks = m / 16;
        std::uint8_t next = eos;
        for (std::size_t k = m; k-- > blocks * 16;) {
            std::size_t i = ix(k);
            std::uint8_t c = wc[i];
            lv[i] = next;
            // All ones for a neutral, else 0: the selections are masks.
            std::uint8_t neutral = std::uint8_t(-BIDI_TRAITS.neutral[c]);
            next = std::uint8_t((neutral & next) | (~neutral & BIDI_TRAITS.direction[c]));
        }
        std::uint8_t before = sos;
        if constexpr (std::is_same_v<Ix, RangeIx>)
            if (blocks) before = settle_blocks(wc + ix(0), lv + ix(0), blocks, sos, next, e0);
        for (std::size_t k = blocks * 16; k < m; ++k) {
            std::size_t i = ix(k);
            std::uint8_t c = wc[i];
            std::uint8_t neutral = std::uint8_t(-BIDI_TRAITS.neutral[c]);
            std::uint8_t after = lv[i];
            std::uint8_t dir = std::uint8_t((before & after) | ((before ^ after) & embedding));
            std::uint8_t cls = std::uint8_t((neutral & dir) | (~neutral & c));
            wc[i] = cls;
            lv[i] = std::uint8_t(e0 + raise[cls]);
            before = std::uint8_t((neutral & before) | (~neutral & BIDI_TRAITS.direction[c]));
        }
        return;
    }
    std::uint8_t before = sos;
    std::size_t pending = m; // first neutral of the current run, m when none
    auto settle = [&](std::size_t to, std::uint8_t after) {
        std::uint8_t dir = (before == after && before != NO_DIRECTION) ? before : embedding;
        std::uint8_t cls = dir ? BIDI_R : BIDI_L;
        for (std::size_t x = pending; x < to; ++x)
            wc[ix(x)] = cls;
        pending = m;
    };
    for (std::size_t k = 0; k < m; ++k) {
        std::uint8_t c = wc[ix(k)];
        if (is_neutral_or_isolate(c)) {
            if (pending == m) pending = k;
            continue;
        }
        std::uint8_t sd = strong_direction(c);
        if (pending != m) settle(k, sd);
        before = sd;
    }
    if (pending != m) settle(m, eos);
}

} // namespace

namespace {

void resolve_paragraph(BidiWork* w, std::size_t s, std::size_t e, std::uint8_t level, std::uint32_t has) {
    std::uint8_t* wc = w->working_classes;
    std::uint8_t* lv = w->levels;

    if (!(has & EXPLICIT_OR_REMOVED)) {
        // No embeddings, isolates or removed characters: one level run,
        // which is the only isolating run sequence.
        std::memset(lv + s, level, e - s);
        resolve_sequence(w, RangeIx{s}, e - s, s, e, level, has, true);
        return;
    }

    Scratch sc = scratch_of(w);
    bidi_match_isolates(w, s, e);
    bidi_explicit(w, s, e, level);

    // BD7: level runs over the characters that X9 keeps.
    std::size_t runs = 0;
    std::size_t prev = NONE;
    for (std::size_t i = s; i < e; ++i) {
        sc.run_of[i] = NONE;
        if (wc[i] == BIDI_BN) continue;
        if (prev != NONE && lv[prev] == lv[i]) {
            sc.run_end[runs - 1] = std::uint32_t(i);
        } else {
            sc.run_start[runs] = sc.run_end[runs] = std::uint32_t(i);
            sc.run_of[i] = std::uint32_t(runs);
            ++runs;
        }
        prev = i;
    }

    // BD13: isolating run sequences, each resolved as it is collected.
    for (std::size_t r = 0; r < runs; ++r) {
        if (sc.pdi_matched[sc.run_start[r]]) continue;
        std::size_t m = 0;
        std::size_t cur = r;
        for (;;) {
            for (std::size_t i = sc.run_start[cur]; i <= sc.run_end[cur]; ++i)
                if (wc[i] != BIDI_BN) sc.sequence[m++] = std::uint32_t(i);
            std::size_t last = sc.run_end[cur];
            if (!is_isolate_initiator(w->initial_classes[last])) break;
            std::uint32_t pdi = sc.matching_pdi[last];
            if (pdi == NONE || sc.run_of[pdi] == NONE) break;
            cur = sc.run_of[pdi];
        }
        bidi_sequence(w, m, s, e, level);
    }

    // I1, I2; removed characters take the level before them, so that line
    // steps and hit tests see a sensible value.
    std::uint8_t before = level;
    for (std::size_t i = s; i < e; ++i) {
        std::uint8_t c = wc[i];
        if (c == BIDI_BN) {
            lv[i] = before;
        } else {
            lv[i] = std::uint8_t(lv[i] + implicit_raise(lv[i], c));
            before = lv[i];
        }
    }
}

} // namespace

void bidi_paragraph(BidiWork* w, std::size_t s, std::size_t e, std::uint8_t level) {
    std::uint32_t has = 0;
    for (std::size_t i = s; i < e; ++i)
        has |= bit(w->initial_classes[i]);
    resolve_paragraph(w, s, e, level, has);
}

void bidi_sequence(BidiWork* w, std::size_t m, std::size_t s, std::size_t e, std::uint8_t level) {
    SeqIx ix{scratch_of(w).sequence};
    std::uint32_t has = 0;
    for (std::size_t k = 0; k < m; ++k)
        has |= bit(w->working_classes[ix(k)]);
    resolve_sequence(w, ix, m, s, e, level, has, false);
}

void bidi_brackets(BidiWork* w, std::size_t m, std::uint8_t e0, std::uint8_t sos) {
    resolve_brackets(w, SeqIx{scratch_of(w).sequence}, m, e0, sos);
}

} // namespace shape

// The line stage of the bidirectional algorithm: a line's levels with its
// trailing whitespace reset, and the visual order of a run of levels.
#include <cstring>
#include <emmintrin.h>

#include "zel/text/shape.h"
#include "zel/text/shape_bidi_internal.h"

namespace shape {

using namespace bidi_internal;

void bidi_line_levels(const BidiWork* w, std::size_t start, std::size_t end, std::uint8_t* out) {
    // L1: segment and paragraph separators take the paragraph level, and so
    // do the whitespace and isolate formatting characters (and the removed
    // ones among them) before a separator or at the line end.
    // 1: segment or paragraph separator, 2: reset only at the line end or
    // before a separator, 0: anything else.
    static constexpr std::uint8_t kind[CLASS_SLOTS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 0, 2, 2,
                                                       2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t* ic = w->initial_classes;
    const std::uint8_t* pr = w->para_rtl;
    const std::uint8_t* lv = w->levels;
    // The run at the line end, then the levels as resolved, then the rare
    // separators inside the line with the run before each.
    std::size_t i = end;
    while (i > start && kind[ic[i - 1] & CLASS_MASK] != 0) {
        --i;
        out[i - start] = pr[i];
    }
    std::memcpy(out, lv + start, i - start);
    auto separator = [&](std::size_t j) {
        if (kind[ic[j] & CLASS_MASK] != 1) return;
        out[j - start] = pr[j];
        for (std::size_t x = j; x-- > start && kind[ic[x] & CLASS_MASK] == 2;)
            out[x - start] = pr[x];
    };
    // Separators looked for sixteen classes a step.
    static_assert(CLASS_MASK == 31 && BIDI_B == 10 && BIDI_S == 11, "B and S differ in the low bit alone");
    const __m128i high = _mm_set1_epi8(char(~CLASS_MASK | 1)), sep = _mm_set1_epi8(char(BIDI_B));
    std::size_t j = start;
    for (; j + 16 <= i; j += 16) {
        // Class B or S: the class bits but the lowest equal B's.
        __m128i c = _mm_andnot_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ic + j)));
        unsigned bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(c, sep)));
        while (bits) {
            separator(j + unsigned(__builtin_ctz(bits)));
            bits &= bits - 1;
        }
    }
    for (; j < i; ++j)
        separator(j);
}

void bidi_visual_order(const std::uint8_t* levels, std::size_t n, std::uint32_t* map) {
    // Up to the arena's size, reorder whole level runs instead of
    // characters, then spell the runs out.
    constexpr std::size_t MAX_RUNS = BIDI_MAX_CHARS;
    constexpr std::uint8_t NO_ODD_LEVEL = 255; // above every level
    std::uint8_t highest = 0, lowest_odd = NO_ODD_LEVEL;
    if (n == 0) return;
    if (n <= MAX_RUNS) {
        std::uint16_t start[MAX_RUNS + 1]; // logical runs: first character, then n
        std::uint8_t run_level[MAX_RUNS];
        std::uint16_t order[MAX_RUNS]; // logical run numbers in visual order
        // Branch-free: the slot past the last run is rewritten until the
        // level changes.
        std::size_t count = 1;
        start[0] = 0;
        run_level[0] = levels[0];
        std::size_t i = 1;
        // Sixteen levels a step against the ones before them.
        for (; i + 16 <= n; i += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i - 1));
            unsigned bits = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) & 0xFFFFu;
            while (bits) {
                std::size_t j = i + unsigned(__builtin_ctz(bits));
                start[count] = std::uint16_t(j);
                run_level[count] = levels[j];
                ++count;
                bits &= bits - 1;
            }
        }
        for (; i < n; ++i) {
            std::uint8_t l = levels[i];
            start[count] = std::uint16_t(i);
            run_level[count] = l;
            count += l != levels[i - 1];
        }
        start[count] = std::uint16_t(n);
        for (std::size_t r = 0; r < count; ++r) {
            std::uint8_t l = run_level[r];
            highest = l > highest ? l : highest;
            std::uint8_t odd_l = (l & 1) ? l : NO_ODD_LEVEL;
            lowest_odd = odd_l < lowest_odd ? odd_l : lowest_odd;
            order[r] = std::uint16_t(r);
        }
        if (lowest_odd == NO_ODD_LEVEL) {
            for (std::size_t i = 0; i < n; ++i)
                map[i] = std::uint32_t(i);
            return;
        }
        for (int l = highest; l >= lowest_odd; --l) {
            for (std::size_t r = 0; r < count;) {
                if (run_level[order[r]] < l) {
                    ++r;
                    continue;
                }
                std::size_t j = r + 1;
                while (j < count && run_level[order[j]] >= l)
                    ++j;
                for (std::size_t x = r, y = j - 1; x < y; ++x, --y) {
                    std::uint16_t t = order[x];
                    order[x] = order[y];
                    order[y] = t;
                }
                r = j;
            }
        }
        // A run of up to eight with room for eight in the map is written in
        // two steps of four; what it writes past its end the next runs
        // write over.
        constexpr std::size_t SHORT_RUN = 8;
        const __m128i up = _mm_setr_epi32(0, 1, 2, 3), four = _mm_set1_epi32(4);
        std::size_t v = 0;
        for (std::size_t r = 0; r < count; ++r) {
            std::size_t lr = order[r], x = start[lr], y = start[lr + 1];
            bool odd = run_level[lr] & 1;
            if (y - x <= SHORT_RUN && v + SHORT_RUN <= n) {
                __m128i first = odd ? _mm_sub_epi32(_mm_set1_epi32(int(y - 1)), up)
                                    : _mm_add_epi32(_mm_set1_epi32(int(x)), up);
                __m128i second = odd ? _mm_sub_epi32(first, four) : _mm_add_epi32(first, four);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(map + v), first);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(map + v + 4), second);
                v += y - x;
            } else if (odd) {
                for (std::size_t k = y; k-- > x;)
                    map[v++] = std::uint32_t(k);
            } else {
                for (std::size_t k = x; k < y; ++k)
                    map[v++] = std::uint32_t(k);
            }
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        map[i] = std::uint32_t(i);
        std::uint8_t l = levels[i];
        highest = l > highest ? l : highest;
        if ((l & 1) && l < lowest_odd) lowest_odd = l;
    }
    if (lowest_odd == NO_ODD_LEVEL) return;
    for (int l = highest; l >= lowest_odd; --l) {
        for (std::size_t v = 0; v < n;) {
            if (levels[map[v]] < l) {
                ++v;
                continue;
            }
            std::size_t j = v;
            while (j < n && levels[map[j]] >= l)
                ++j;
            for (std::size_t a = v, b = j - 1; a < b; ++a, --b) {
                std::uint32_t t = map[a];
                map[a] = map[b];
                map[b] = t;
            }
            v = j;
        }
    }
}

} // namespace shape

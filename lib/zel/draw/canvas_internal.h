// What the canvas's files share: the unit table, the stored-word and
// SSE2 row helpers both blend paths end in, the raster band and clip
// columns the coverage fill hands to the AVX2 row blender, and the
// module's state. Only canvas*.cpp include this. The helpers are inline,
// so the hot row loops of every file inline them as they did in one file.
#pragma once
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <emmintrin.h>

#include "zel/draw/canvas.h"
#include "zel/draw/raster.h"

namespace canvas::detail {

// The canvas's process-wide state: whether compositing takes the AVX2
// lanes. Normal blending four or eight pixels a step on them gives the
// bytes of the SSE2 path: the unit mix in fixed point where that provably
// rounds as the float one does (else the float one), over_int in 16-bit
// lanes. Chosen at run time where the processor has AVX2; use_avx2 turns
// it off for the tests.
struct State {
    bool avx2_wanted;
};
extern State g_canvas;

inline constexpr double FULL = 0.999999; // coverage treated as whole
// Pixel runs this long go to the library's wide fill; shorter ones are
// cheaper as four-pixel stores than as a call.
inline constexpr std::uint64_t WIDE_FILL = 64;

// v / 255.0 for every byte, computed once: the same doubles as dividing,
// without a division per channel in the blends.
struct UnitTable {
    double v[256];
    constexpr UnitTable() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = i / 255.0;
    }
};
inline constexpr UnitTable UNIT;

inline bool normal_mode(std::uint32_t m) {
    return m == BLEND_NORMAL || m > BLEND_EXCLUSION;
}

// The colour as a stored pixel word (bytes R, G, B, A in memory).
inline std::uint32_t store_word(std::uint32_t colour, std::uint32_t alpha) {
    return alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// px[0..n) = word. Long runs go to the library's wide-character fill,
// which picks the widest stores the processor has.
static_assert(sizeof(wchar_t) == 4, "pixel words fill as wide characters");
inline void fill_words(std::uint32_t* px, std::uint64_t n, std::uint32_t word) {
    if (n >= WIDE_FILL) {
        std::wmemset(reinterpret_cast<wchar_t*>(px), static_cast<wchar_t>(word), n);
        return;
    }
    const __m128i w4 = _mm_set1_epi32(std::int32_t(word));
    std::uint64_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), w4);
    for (; i < n; ++i)
        px[i] = word;
}

// From index k on, replaces pixels equal to old by out until one differs;
// returns where it stopped. Scans first, then stores the run whole.
inline std::uint64_t fill_repeats(std::uint32_t* px, std::uint64_t k, std::uint64_t n, std::uint32_t old,
                                  std::uint32_t out) {
    std::uint64_t e = k;
    const __m128i o4 = _mm_set1_epi32(std::int32_t(old));
    while (e + 4 <= n && _mm_movemask_epi8(_mm_cmpeq_epi32(
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + e)), o4)) == 0xFFFF)
        e += 4;
    while (e < n && px[e] == old)
        ++e;
    fill_words(px + k, e - k, out);
    return e;
}

// mix_unit_over two channels per instruction: the same IEEE operations in
// the same order (no contraction), so the bytes are the same. rg holds
// (r, g), b1 holds (b, 1): the alpha lane's 1 * cov is cov exactly.
inline void mix_unit_over2(std::uint32_t* px, __m128d rg, __m128d b1, double cov) {
    const __m128d c = _mm_set1_pd(cov);
    const __m128d k = _mm_set1_pd(1.0 - cov);
    const std::uint32_t w = *px;
    const __m128d d01 = _mm_set_pd(UNIT.v[(w >> 8) & 0xFF], UNIT.v[w & 0xFF]);
    const __m128d d23 = _mm_set_pd(UNIT.v[w >> 24], UNIT.v[(w >> 16) & 0xFF]);
    const __m128d s255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5);
    const __m128d t01 = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(rg, c), _mm_mul_pd(d01, k)), s255), half);
    const __m128d t23 = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(b1, c), _mm_mul_pd(d23, k)), s255), half);
    // Truncation as the scalar cast; every value lies in [0, 255].
    __m128i v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(t01), _mm_cvttpd_epi32(t23));
    v = _mm_packs_epi32(v, v);
    v = _mm_packus_epi16(v, v);
    *px = std::uint32_t(_mm_cvtsi128_si32(v));
}

// An unwritten stretch is always long enough to be blended as a run.
inline constexpr std::int64_t LONG_RUN = 32;
static_assert(std::uint64_t(LONG_RUN) <= raster::LAZY_RUN);

// The raster's repeated-row band, read once per composite rather than
// asked of the raster for every row.
struct Band {
    std::uint64_t start, end, source;
    std::uint64_t source_of(std::uint64_t y) const { return y >= start && y < end ? source : y; }
    bool alias(std::uint64_t y) const { return y >= start && y < end && y > source; }
};

// The clip's whole-pixel columns (as raster columns) and rows (as canvas rows).
struct Cols {
    std::int64_t lo, hi, cy0, cy1;
};

// The fill paths on the AVX2 lanes (canvas_avx2.cpp), declared as they are
// defined: built for AVX2, called only where use_avx2 allows.
__attribute__((target("avx2"), noinline)) void fill_rows_avx2(Canvas* c, const raster::Raster* r,
                                                              std::int64_t dx, std::int64_t dy,
                                                              std::uint32_t colour, Cols k);
__attribute__((target("avx2"), noinline)) void blend_row_avx2(std::uint32_t* px, const double* cov,
                                                              std::uint64_t n, std::uint32_t colour);
__attribute__((target("avx2"), noinline)) void blend_byte_rows_avx2(std::uint32_t* px, std::uint64_t stride,
                                                                    const std::uint8_t* src,
                                                                    std::uint64_t src_stride, std::uint64_t n,
                                                                    std::uint64_t rows, std::uint32_t colour,
                                                                    const double* table);

} // namespace canvas::detail

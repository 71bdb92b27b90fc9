// The canvas: clips, masks, blend modes and the pixel writes every drawing
// call ends in (rectangles, plots, finished coverage). It stays one file
// because its parts share one set of inline blends, the unit table and the
// per-shape row blender (plain and AVX2 forms side by side, which the hash
// tests hold to the same bytes); cut apart, those would have to move into a
// header and lose their inlining across the hot row loops.
#include "zel/draw/canvas.h"

#include <cstring>
#include <cwchar>
#include <emmintrin.h>
#include <immintrin.h>

#include "runtime/rt.h"
#include "zel/draw/geom.h"

namespace canvas {

namespace {

constexpr double FULL = 0.999999; // coverage treated as whole
// Pixel runs this long go to the library's wide fill; shorter ones are
// cheaper as four-pixel stores than as a call.
constexpr std::uint64_t WIDE_FILL = 64;
// Rounds a far edge up to the next pixel unless it lies within 1e-7 past a
// whole one: an edge a rounding error beyond a pixel boundary does not
// reach into the next pixel.
constexpr double ROUND_UP = 0.9999999;
// The memo's coverage before its first blend: no real coverage matches it.
constexpr double NO_COVERAGE = -1.0;

// v / 255.0 for every byte, computed once: the same doubles as dividing,
// without a division per channel in the blends.
struct UnitTable {
    double v[256];
    constexpr UnitTable() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = i / 255.0;
    }
};
constexpr UnitTable UNIT;

bool normal_mode(std::uint32_t m) {
    return m == BLEND_NORMAL || m > BLEND_EXCLUSION;
}

// The colour as a stored pixel word (bytes R, G, B, A in memory).
std::uint32_t store_word(std::uint32_t colour, std::uint32_t alpha) {
    return alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
void store(std::uint8_t* p, std::uint32_t w) {
    std::memcpy(p, &w, 4);
}

std::uint8_t* pixel_at(const Canvas* c, std::uint64_t x, std::uint64_t y) {
    return c->pixels + (y * std::uint64_t(c->width) + x) * 4;
}

std::uint64_t mask_bytes(const Canvas* c) {
    return std::uint64_t(c->width) * std::uint64_t(c->height);
}

void free_mask(Canvas* c, std::uint64_t entry) {
    if (c->clip_mask[entry]) {
        rt::mem_free(c->clip_mask[entry], mask_bytes(c));
        c->clip_mask[entry] = nullptr;
    }
}

void drop_masks(Canvas* c) {
    std::uint64_t top = c->clip_top < CLIP_DEPTH ? c->clip_top : CLIP_DEPTH - 1;
    for (std::uint64_t i = 0; i <= top; ++i)
        free_mask(c, i);
}

// A fresh view of w x h pixels: one clip entry covering it, no mask, normal
// blending.
void set_view(Canvas* c, std::uint8_t* pixels, std::int64_t w, std::int64_t h) {
    c->pixels = pixels;
    c->width = w;
    c->height = h;
    c->clip_top = 0;
    c->clip_x0[0] = 0.0;
    c->clip_y0[0] = 0.0;
    c->clip_x1[0] = double(w);
    c->clip_y1[0] = double(h);
    c->clip_mask[0] = nullptr;
    c->blend_mode = BLEND_NORMAL;
    c->ok = 1;
}

std::uint8_t* copy_mask(const Canvas* c, const std::uint8_t* src) {
    std::uint64_t n = mask_bytes(c);
    if (n == 0) return nullptr;
    auto* m = static_cast<std::uint8_t*>(rt::mem_alloc(n));
    if (m) std::memcpy(m, src, n);
    return m;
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
std::uint64_t fill_repeats(std::uint32_t* px, std::uint64_t k, std::uint64_t n, std::uint32_t old,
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

// blend_unit_over for channels from the byte table and a coverage in
// (0, 1] (the source-over of the float path): every result mixes two unit
// values, so t = v * 255 + 0.5 lies in [0.5, 255.5] (an ulp above at most)
// and truncates to the same byte as unit_to_byte without its clamps.
inline void mix_unit_over(std::uint8_t* px, double r, double g, double b, double cov) {
    const double k = 1.0 - cov;
    px[0] = std::uint8_t(std::int32_t((r * cov + UNIT.v[px[0]] * k) * 255.0 + 0.5));
    px[1] = std::uint8_t(std::int32_t((g * cov + UNIT.v[px[1]] * k) * 255.0 + 0.5));
    px[2] = std::uint8_t(std::int32_t((b * cov + UNIT.v[px[2]] * k) * 255.0 + 0.5));
    px[3] = std::uint8_t(std::int32_t((cov + UNIT.v[px[3]] * k) * 255.0 + 0.5));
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

// Stores word from i on while the coverage is at least FULL; returns where
// it stopped. One pass, four pixels to a store.
inline std::uint64_t fill_full(std::uint32_t* px, const double* cov, std::uint64_t i, std::uint64_t n,
                               std::uint32_t word) {
    const __m128d full = _mm_set1_pd(FULL);
    const __m128i w4 = _mm_set1_epi32(std::int32_t(word));
    while (i + 4 <= n) {
        const __m128d a = _mm_cmpge_pd(_mm_loadu_pd(cov + i), full);
        const __m128d b = _mm_cmpge_pd(_mm_loadu_pd(cov + i + 2), full);
        if (_mm_movemask_pd(_mm_and_pd(a, b)) != 3) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), w4);
        i += 4;
    }
    while (i < n && cov[i] >= FULL)
        px[i++] = word;
    return i;
}

// First index from i on (below n) with coverage above 0, or n.
inline std::uint64_t zero_run_end(const double* cov, std::uint64_t i, std::uint64_t n) {
    const __m128d zero = _mm_setzero_pd();
    while (i + 4 <= n) {
        __m128d a = _mm_cmpgt_pd(_mm_loadu_pd(cov + i), zero);
        __m128d b = _mm_cmpgt_pd(_mm_loadu_pd(cov + i + 2), zero);
        if (_mm_movemask_pd(_mm_or_pd(a, b)) != 0) break;
        i += 4;
    }
    while (i < n && !(cov[i] > 0.0))
        ++i;
    return i;
}

// Normal blending four or eight pixels a step on the AVX2 lanes, giving the bytes of
// the SSE2 path: the unit mix in fixed point where that provably rounds
// as the float one does (else the float one), over_int in 16-bit lanes.
// Chosen at run time where the processor has AVX2; use_avx2 turns it off
// for the tests.
bool avx2_wanted = __builtin_cpu_supports("avx2");

// The fixed-point mix's coverage scale (2^15) and its rounding-boundary
// test: 2^14 (the half) plus the 128 of the window, added to the low half
// of (S - D) * c; bits 8 to 14 all clear (a remainder below 256) mean near.
// The window is as narrow as the rounded coverage's error allows: a pixel
// mixed the float way costs several times a fixed-point one.
constexpr double COVERAGE_ONE = 32768.0;
constexpr std::int16_t NEAR_BIAS = 0x4000 + 0x80;
constexpr std::int16_t NEAR_BITS = 0x7F00;

// over_int of four pixels: 16-bit lanes, each at most 255 * 255.
inline __m128i over4(__m128i d, __m128i s16, __m128i as16, __m128i inv16) {
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128);
    auto half = [&](__m128i h) {
        __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, as16), _mm_mullo_epi16(h, inv16)), k128);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(d, zero)), half(_mm_unpackhi_epi8(d, zero)));
}

// Four pixels p[0..4) with coverage v[0..4) (normal mode): not above 0
// unchanged; at least FULL the colour's word (opaque) or over_int; between,
// the unit mix at alpha * coverage where that is above 0.
struct Row4 {
    __m256d ua;
    __m128d rg, b1;
    __m256i s16x4; // the colour's channels (alpha 255) on 16-bit lanes, four pixels
    __m128i w4, s16, as16, inv16;
    __m256i sa8, inv8; // over16's S * alpha + 128 and 255 - alpha on every lane
    std::uint32_t colour_;
    bool fast;

    __attribute__((target("avx2"))) Row4(std::uint32_t colour, std::uint32_t word, bool fast_)
        : ua(_mm256_set1_pd(UNIT.v[colour >> 24])),
          rg(_mm_set_pd(UNIT.v[green_of(colour)], UNIT.v[red_of(colour)])),
          b1(_mm_set_pd(1.0, UNIT.v[blue_of(colour)])),
          s16x4(_mm256_cvtepu8_epi16(_mm_set1_epi32(std::int32_t(store_word(colour, 255))))),
          w4(_mm_set1_epi32(std::int32_t(word))),
          s16(_mm_unpacklo_epi8(_mm_set1_epi32(std::int32_t(store_word(colour, 255))), _mm_setzero_si128())),
          as16(_mm_set1_epi16(std::int16_t(colour >> 24))),
          inv16(_mm_set1_epi16(std::int16_t(255 - (colour >> 24)))),
          sa8(_mm256_add_epi16(_mm256_mullo_epi16(s16x4, _mm256_set1_epi16(std::int16_t(colour >> 24))),
                               _mm256_set1_epi16(128))),
          inv8(_mm256_set1_epi16(std::int16_t(255 - (colour >> 24)))), colour_(colour), fast(fast_) {}

    // The unit mix of four pixels at coverages a in 0..1, in fixed point on
    // 16-bit lanes: with c the coverage to 15 bits (a * 2^15 rounded to
    // nearest, off by at most half a step), each channel is
    // Y = D * 2^15 + (S - D) * c + 2^14, and Y >> 15 is the float mix's byte
    // unless Y lies within 128 of a whole multiple of 2^15: the fixed-point
    // value is within 255 / 2 steps of the exact
    // (S * a + D * (1 - a) + 0.5) * 2^15 and the float one within 1e-12 of
    // it, so away from a boundary both truncate to the same byte. A
    // coverage above 1 - 2^-16 packs to 2^15 - 1 (up to one step off):
    // its Y is S * 2^15 + 2^14 - (S - D), midway between two boundaries,
    // and S is both mixes' byte. Coverage 0 gives D, likewise never near.
    // near gets a bit for each pixel with a channel nearer.
    __attribute__((target("avx2"))) __m128i mix_fixed(__m128i old, __m256d a, int* near) const {
        return mix_fixed16(old, coverage16(a), near);
    }

    // c as 15 bits (the signed pack holds 2^15 as 2^15 - 1), each pixel's
    // over its four channels.
    __attribute__((target("avx2"))) static __m256i coverage16(__m256d a) {
        const __m128i c32 = _mm256_cvtpd_epi32(_mm256_mul_pd(a, _mm256_set1_pd(COVERAGE_ONE)));
        return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_packs_epi32(c32, c32)),
                                   _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4,
                                                    5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
    }

    // The fixed-point mix of four pixels' channels d (16-bit lanes) at
    // 15-bit coverages c, as Y >> 15; nv gets the lanes whose Y lies near a
    // rounding boundary.
    __attribute__((target("avx2"))) __m256i mix16(__m256i d, __m256i c, __m256i* nv) const {
        return mix16(s16x4, d, c, nv);
    }

    // mix16 with the colour's channels s passed in, so a loop holds them in
    // a register rather than reading them again after every store.
    __attribute__((target("avx2"))) static __m256i mix16(__m256i s, __m256i d, __m256i c, __m256i* nv) {
        const __m256i diff = _mm256_sub_epi16(s, d); // -255..255
        // The rounding multiply is ((S - D) * c + 2^14) >> 15 as a floor,
        // which with D added is Y >> 15. The low half of the product gives
        // Y's remainder: near when (remainder + 128) mod 2^15 is below 256.
        const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(diff, c), _mm256_set1_epi16(NEAR_BIAS));
        *nv = _mm256_cmpeq_epi16(_mm256_and_si256(lo, _mm256_set1_epi16(NEAR_BITS)), _mm256_setzero_si256());
        return _mm256_add_epi16(d, _mm256_mulhrs_epi16(diff, c));
    }

    // mix_fixed with the coverage already on 16-bit lanes.
    __attribute__((target("avx2"))) __m128i mix_fixed16(__m128i old, __m256i c, int* near) const {
        __m256i nv;
        const __m256i y = mix16(_mm256_cvtepu8_epi16(old), c, &nv);
        *near = 0;
        if (!_mm256_testz_si256(nv, nv)) {
            const std::uint32_t m = std::uint32_t(_mm256_movemask_epi8(nv));
            *near = ((m & 0xFFu) ? 1 : 0) | ((m & 0xFF00u) ? 2 : 0) | ((m & 0xFF0000u) ? 4 : 0) |
                    ((m & 0xFF000000u) ? 8 : 0);
        }
        return _mm_packus_epi16(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1));
    }

    // Four pixels whose coverage cv has lanes nz above 0 and full at least
    // FULL (some lane above 0). The fixed-point mix leaves a lane of
    // coverage 0 as it is and turns a lane of coverage 1 into the opaque
    // colour's word, neither near a boundary: an opaque colour mixes all
    // four lanes at once, its full ones at coverage 1.
    __attribute__((target("avx2"))) void group(std::uint32_t* p, __m256d cv, __m256d nz, __m256d full) const {
        auto* q = reinterpret_cast<__m128i*>(p);
        const __m128i old = _mm_loadu_si128(q);
        const int fm = fast ? 0 : _mm256_movemask_pd(full);
        if (fm == 15) {
            _mm_storeu_si128(q, over4(old, s16, as16, inv16));
            return;
        }
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d a = fast ? _mm256_blendv_pd(_mm256_and_pd(cv, nz), one, full)
                               : _mm256_mul_pd(ua, _mm256_andnot_pd(full, _mm256_and_pd(cv, nz)));
        int near = 0;
        __m128i out = mix_fixed(old, a, &near);
        if (fm != 0) out = _mm_blendv_epi8(out, over4(old, s16, as16, inv16), lane_mask(fm));
        _mm_storeu_si128(q, out);
        near &= ~fm;
        if (near != 0) {
            // A channel close to a rounding boundary: those pixels the
            // float way (only lanes strictly between 0 and 1 can be near),
            // over what was stored, as group8 mends them.
            double av[4];
            _mm256_storeu_pd(av, a);
            std::uint32_t ground[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ground), old);
            for (int j = 0; j < 4; ++j) {
                if (!(near >> j & 1)) continue;
                std::uint32_t m = ground[j];
                mix_unit_over2(&m, rg, b1, av[j]);
                p[j] = m;
            }
        }
    }

    // Eight pixels with coverages c0 (first four) and c1 (last four), some
    // lane above 0, as group gives each half (FAST: the colour is opaque):
    // both halves' coverages to 15 bits in one pack and mixed on two
    // registers, whole lanes of a translucent colour through over8. The
    // coverage is taken as at least 0 (NaN as 0): an opaque colour's lanes
    // at FULL or above then pack to 2^15 - 1, its colour, and a
    // translucent one's go through over8 whatever they mixed to.
    template <bool FAST>
    __attribute__((target("avx2"))) void group8(std::uint32_t* p, __m256i s, __m256d c0, __m256d c1,
                                                __m256d f0, __m256d f1) const {
        auto* q = reinterpret_cast<__m256i*>(p);
        const __m256i old = _mm256_loadu_si256(q);
        const int fm = FAST ? 0 : _mm256_movemask_pd(f0) | _mm256_movemask_pd(f1) << 4;
        if (fm == 255) {
            _mm256_storeu_si256(q, over8(old));
            return;
        }
        const __m256d zero = _mm256_setzero_pd();
        const __m256d a0 = FAST ? _mm256_max_pd(c0, zero) : _mm256_mul_pd(ua, _mm256_max_pd(c0, zero));
        const __m256d a1 = FAST ? _mm256_max_pd(c1, zero) : _mm256_mul_pd(ua, _mm256_max_pd(c1, zero));
        const __m256d k = _mm256_set1_pd(COVERAGE_ONE);
        const __m256i c8 = _mm256_broadcastsi128_si256(_mm_packs_epi32(
            _mm256_cvtpd_epi32(_mm256_mul_pd(a0, k)), _mm256_cvtpd_epi32(_mm256_mul_pd(a1, k))));
        const __m256i cl =
            _mm256_shuffle_epi8(c8, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4,
                                                     5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
        const __m256i ch = _mm256_shuffle_epi8(c8, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11,
                                                                    10, 11, 10, 11, 12, 13, 12, 13, 12, 13,
                                                                    12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
        __m256i nv0, nv1;
        const __m256i y0 = mix16(s, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(old)), cl, &nv0);
        const __m256i y1 = mix16(s, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(old, 1)), ch, &nv1);
        // The pack interleaves the halves' 128-bit lanes: put them back.
        __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(y0, y1), 0xD8);
        if (fm != 0) out = _mm256_blendv_epi8(out, over8(old), lane_mask8(fm));
        _mm256_storeu_si256(q, out);
        const __m256i nv = _mm256_or_si256(nv0, nv1);
        if (!_mm256_testz_si256(nv, nv)) {
            // Channels close to a rounding boundary: those pixels the float
            // way (only lanes strictly between 0 and 1 can be near; a
            // translucent colour's whole lanes keep over8's), over what was
            // stored, a pixel at a time from the ground kept in a copy.
            // A pixel is its four channels' 64 bits: one bit per pixel.
            const __m256i zero = _mm256_setzero_si256();
            unsigned near =
                ~unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(nv0, zero))) |
                          _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(nv1, zero))) << 4 | fm) &
                0xFFu;
            double av[8];
            _mm256_storeu_pd(av, a0);
            _mm256_storeu_pd(av + 4, a1);
            std::uint32_t ground[8];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(ground), old);
            for (; near != 0; near &= near - 1) {
                const int j = __builtin_ctz(near);
                std::uint32_t m = ground[j];
                mix_unit_over2(&m, rg, b1, av[j]);
                p[j] = m;
            }
        }
    }

    // Eight bits as eight 32-bit lane masks.
    __attribute__((target("avx2"))) static __m256i lane_mask8(int bits) {
        const __m256i b = _mm256_set1_epi32(bits), sel = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        return _mm256_cmpeq_epi32(_mm256_and_si256(b, sel), sel);
    }

    // Four pixels p[0..4) with coverage v (any lanes).
    __attribute__((target("avx2"))) void group4(std::uint32_t* p, __m256d cv) const {
        const __m256d nz = _mm256_cmp_pd(cv, _mm256_setzero_pd(), _CMP_GT_OQ);
        if (_mm256_testz_pd(nz, nz)) return;
        const __m256d full = _mm256_cmp_pd(cv, _mm256_set1_pd(FULL), _CMP_GE_OQ);
        if (fast && _mm256_movemask_pd(full) == 15) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w4);
            return;
        }
        group(p, cv, nz, full);
    }

    // Four pixels under the one coverage a of a run (strictly between 0
    // and 1, c its 15-bit form): mix_fixed, the float mix for a channel
    // near a rounding boundary, as group gives them.
    __attribute__((target("avx2"))) __m128i mix_run4(__m128i old, __m256i c, double a) const {
        int near = 0;
        __m128i out = mix_fixed16(old, c, &near);
        if (near == 0) return out;
        alignas(16) std::uint32_t m[4], o[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(m), out);
        _mm_store_si128(reinterpret_cast<__m128i*>(o), old);
        for (int j = 0; j < 4; ++j) {
            if (!(near >> j & 1)) continue;
            m[j] = o[j];
            mix_unit_over2(m + j, rg, b1, a);
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
    }

    // over4 of eight pixels at once.
    __attribute__((target("avx2"))) __m256i over8(__m256i d) const {
        const __m256i zero = _mm256_setzero_si256();
        return _mm256_packus_epi16(over16(_mm256_unpacklo_epi8(d, zero)),
                                   over16(_mm256_unpackhi_epi8(d, zero)));
    }

    // One half of over8: four pixels' channels on 16-bit lanes.
    __attribute__((target("avx2"))) __m256i over16(__m256i h) const {
        const __m256i t = _mm256_add_epi16(sa8, _mm256_mullo_epi16(h, inv8));
        return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    }

    // n pixels under one coverage v, as row gives them with every lane v:
    // whole words for an opaque colour at least FULL, over_int for a
    // translucent one, else the mix at v (opaque) or alpha * v. Every
    // pixel's result depends on its ground alone, so a step whose grounds
    // all equal the last pixel computed takes that pixel's result (a plain
    // ground is a store a step, a gradient's stretches of one colour
    // mostly so); a photo costs one blend a step.
    __attribute__((target("avx2"))) void run(std::uint32_t* px, std::uint64_t n, double v) const {
        if (!(v > 0.0)) return;
        const double a = fast ? v : _mm256_cvtsd_f64(ua) * v;
        if (n < 4) {
            // A shape's edge: cheaper one pixel at a time, as blend_px.
            for (std::uint64_t j = 0; j < n; ++j) {
                if (v < FULL) {
                    if (a > 0.0) mix_unit_over2(px + j, rg, b1, a);
                } else if (fast) {
                    px[j] = std::uint32_t(_mm_cvtsi128_si32(w4));
                } else {
                    over_int(reinterpret_cast<std::uint8_t*>(px + j), colour_);
                }
            }
            return;
        }
        if (v >= FULL) {
            if (fast) {
                fill_words(px, n, std::uint32_t(_mm_cvtsi128_si32(w4)));
                return;
            }
            const __m256i last = _mm256_set1_epi32(7);
            __m256i memo_in = _mm256_setzero_si256(), memo_out = _mm256_setzero_si256();
            bool memo = false;
            std::uint64_t i = 0;
            for (; i + 8 <= n; i += 8) {
                auto* q = reinterpret_cast<__m256i*>(px + i);
                const __m256i old = _mm256_loadu_si256(q);
                if (memo && _mm256_movemask_epi8(_mm256_cmpeq_epi32(old, memo_in)) == -1) {
                    _mm256_storeu_si256(q, memo_out);
                    continue;
                }
                const __m256i out = over8(old);
                _mm256_storeu_si256(q, out);
                memo_in = _mm256_permutevar8x32_epi32(old, last);
                memo_out = _mm256_permutevar8x32_epi32(out, last);
                memo = true;
            }
            for (; i + 4 <= n; i += 4) {
                auto* q = reinterpret_cast<__m128i*>(px + i);
                _mm_storeu_si128(q, over4(_mm_loadu_si128(q), s16, as16, inv16));
            }
            if (i < n) run_tail(px + i, n - i, v);
            return;
        }
        if (!(a > 0.0)) return;
        const __m256i c = coverage16(_mm256_set1_pd(a));
        __m128i memo_in = _mm_setzero_si128(), memo_out = _mm_setzero_si128();
        bool memo = false;
        std::uint64_t i = 0;
        for (; i + 4 <= n; i += 4) {
            auto* q = reinterpret_cast<__m128i*>(px + i);
            const __m128i old = _mm_loadu_si128(q);
            if (memo && _mm_movemask_epi8(_mm_cmpeq_epi32(old, memo_in)) == 0xFFFF) {
                _mm_storeu_si128(q, memo_out);
                continue;
            }
            const __m128i out = mix_run4(old, c, a);
            _mm_storeu_si128(q, out);
            memo_in = _mm_shuffle_epi32(old, 0xFF);
            memo_out = _mm_shuffle_epi32(out, 0xFF);
            memo = true;
        }
        if (i < n) run_tail(px + i, n - i, v);
    }

    // The last one to three pixels of a run through a four-pixel copy.
    __attribute__((target("avx2"))) void run_tail(std::uint32_t* px, std::uint64_t n, double v) const {
        const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(std::int32_t(n)), _mm_set_epi32(3, 2, 1, 0));
        alignas(16) std::uint32_t tp[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(tp),
                        _mm_maskload_epi32(reinterpret_cast<const int*>(px), lanes));
        group4(tp, _mm256_set1_pd(v));
        _mm_maskstore_epi32(reinterpret_cast<int*>(px), lanes,
                            _mm_load_si128(reinterpret_cast<const __m128i*>(tp)));
    }

    // The runs of a band's first row onto a repeated row, as blend_runs
    // blends them.
    __attribute__((target("avx2"))) void runs(std::uint32_t* px, std::uint64_t base,
                                              const CoverageRuns* r) const {
        if (r->count > MAX_RUNS) return;
        const double ua1 = _mm256_cvtsd_f64(ua);
        for (std::uint64_t k = 0; k < r->count; ++k) {
            std::uint32_t* p = px + (r->run_start[k] - base);
            const std::uint64_t n = r->run_end[k] - r->run_start[k];
            const double v = r->run_value[k];
            if (n < 4 && v > 0.0 && v < FULL) {
                // A shape's edge, as run mixes it, without the call.
                const double a = fast ? v : ua1 * v;
                if (a > 0.0)
                    for (std::uint64_t j = 0; j < n; ++j)
                        mix_unit_over2(p + j, rg, b1, a);
                continue;
            }
            run(p, n, v);
        }
    }

    // Four bits as four 32-bit lane masks.
    __attribute__((target("avx2"))) static __m128i lane_mask(int bits) {
        const __m128i b = _mm_set1_epi32(bits), sel = _mm_set_epi32(8, 4, 2, 1);
        return _mm_cmpeq_epi32(_mm_and_si128(b, sel), sel);
    }

    // Eight pixels a step while eight remain: empty ones skipped and, for
    // an opaque colour, whole ones stored with two compares for all eight.
    // Returns where it stopped.
    template <bool FAST>
    __attribute__((target("avx2"))) std::uint64_t steps8(std::uint32_t* px, const double* cov,
                                                         std::uint64_t n) const {
        const __m256d zero = _mm256_setzero_pd(), fullv = _mm256_set1_pd(FULL);
        const __m256i s = s16x4;
        const __m256i w8 = _mm256_broadcastsi128_si256(w4);
        std::uint64_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256d c0 = _mm256_loadu_pd(cov + i), c1 = _mm256_loadu_pd(cov + i + 4);
            const __m256d any =
                _mm256_or_pd(_mm256_cmp_pd(c0, zero, _CMP_GT_OQ), _mm256_cmp_pd(c1, zero, _CMP_GT_OQ));
            if (_mm256_movemask_pd(any) == 0) continue;
            const __m256d f0 = _mm256_cmp_pd(c0, fullv, _CMP_GE_OQ),
                          f1 = _mm256_cmp_pd(c1, fullv, _CMP_GE_OQ);
            if (FAST && _mm256_movemask_pd(_mm256_and_pd(f0, f1)) == 15) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i), w8);
                continue;
            }
            group8<FAST>(px + i, s, c0, c1, f0, f1);
        }
        return i;
    }

    __attribute__((target("avx2"))) void row(std::uint32_t* px, const double* cov, std::uint64_t n) const {
        std::uint64_t i = 0;
        i = fast ? steps8<true>(px, cov, n) : steps8<false>(px, cov, n);
        if (i + 4 <= n) {
            group4(px + i, _mm256_loadu_pd(cov + i));
            i += 4;
        }
        if (i == n) return;
        // The tail through a four-pixel copy; missing lanes have no coverage.
        // A shape's last column is mostly empty: its pixels are not copied
        // unless some lane has coverage.
        const __m128i lanes = _mm_cmpgt_epi32(_mm_set1_epi32(std::int32_t(n - i)), _mm_set_epi32(3, 2, 1, 0));
        const __m256d cv = _mm256_maskload_pd(cov + i, _mm256_cvtepi32_epi64(lanes));
        const __m256d nz = _mm256_cmp_pd(cv, _mm256_setzero_pd(), _CMP_GT_OQ);
        if (_mm256_testz_pd(nz, nz)) return;
        alignas(16) std::uint32_t tp[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(tp),
                        _mm_maskload_epi32(reinterpret_cast<const int*>(px + i), lanes));
        group4(tp, cv);
        _mm_maskstore_epi32(reinterpret_cast<int*>(px + i), lanes,
                            _mm_load_si128(reinterpret_cast<const __m128i*>(tp)));
    }
};

} // namespace

bool use_avx2(bool on) {
    avx2_wanted = on && __builtin_cpu_supports("avx2");
    return avx2_wanted;
}

Canvas* clear_record(Canvas* c) {
    std::memset(c, 0, sizeof *c);
    for (std::uint64_t i = 0; i < CLIP_DEPTH; ++i) {
        c->clip_x0[i] = c->clip_y0[i] = c->clip_x1[i] = c->clip_y1[i] = 0.0;
        c->clip_mask[i] = nullptr;
    }
    c->pixels = nullptr;
    c->renderer = nullptr;
    return c;
}

bool init(Canvas* c, std::int64_t w, std::int64_t h) {
    c->pixels = nullptr;
    c->ok = 0;
    c->width = c->height = c->byte_size = 0;
    std::size_t cells = 0, bytes = 0;
    if (w <= 0 || h <= 0 || !rt::mul_size(std::size_t(w), std::size_t(h), &cells) ||
        !rt::mul_size(cells, 4, &bytes) || bytes > std::size_t(INT64_MAX))
        return false;
    c->pixels = static_cast<std::uint8_t*>(rt::mem_alloc(bytes));
    if (!c->pixels) return false;
    set_view(c, c->pixels, w, h);
    c->byte_size = std::int64_t(bytes);
    return true;
}

void bind(Canvas* c, std::uint8_t* pixels, std::int64_t w, std::int64_t h) {
    // Masks are sized by the old view: they go before it changes.
    drop_masks(c);
    set_view(c, pixels, w, h);
    c->byte_size = w * h * 4;
}

void free_masks(Canvas* c) {
    drop_masks(c);
}

void free(Canvas* c) {
    drop_masks(c);
    if (c->pixels) rt::mem_free(c->pixels, std::size_t(c->byte_size));
    c->pixels = nullptr;
    c->ok = 0;
}

bool is_ok(const Canvas* c) {
    return c->ok != 0;
}
std::int64_t width(const Canvas* c) {
    return c->width;
}
std::int64_t height(const Canvas* c) {
    return c->height;
}
std::uint8_t* pixels(const Canvas* c) {
    return c->pixels;
}
void set_gpu_renderer(Canvas* c, gpu::GpuRenderer* g) {
    c->renderer = g;
}
gpu::GpuRenderer* gpu_renderer(const Canvas* c) {
    return c->renderer;
}
void set_blend_mode(Canvas* c, std::uint32_t mode) {
    c->blend_mode = mode;
}

bool set_clip_mask(Canvas* c, const std::uint8_t* mask) {
    free_mask(c, c->clip_top);
    if (!mask) return true;
    if (!c->ok) return false;
    c->clip_mask[c->clip_top] = copy_mask(c, mask);
    return c->clip_mask[c->clip_top] != nullptr;
}

double clip_x0(const Canvas* c) {
    return c->clip_x0[c->clip_top];
}
double clip_y0(const Canvas* c) {
    return c->clip_y0[c->clip_top];
}
double clip_x1(const Canvas* c) {
    return c->clip_x1[c->clip_top];
}
double clip_y1(const Canvas* c) {
    return c->clip_y1[c->clip_top];
}

bool push_clip(Canvas* c, double x0, double y0, double x1, double y1) {
    std::uint64_t t = c->clip_top;
    if (t + 1 >= CLIP_DEPTH) return false;
    std::uint64_t n = t + 1;
    c->clip_x0[n] = x0 > c->clip_x0[t] ? x0 : c->clip_x0[t];
    c->clip_y0[n] = y0 > c->clip_y0[t] ? y0 : c->clip_y0[t];
    c->clip_x1[n] = x1 < c->clip_x1[t] ? x1 : c->clip_x1[t];
    c->clip_y1[n] = y1 < c->clip_y1[t] ? y1 : c->clip_y1[t];
    c->clip_mask[n] = c->clip_mask[t] ? copy_mask(c, c->clip_mask[t]) : nullptr;
    c->clip_top = n;
    return true;
}

void pop_clip(Canvas* c) {
    if (c->clip_top == 0) return;
    free_mask(c, c->clip_top);
    c->clip_top -= 1;
}

double overlap(double a, double b, double c, double d) {
    double lo = a > c ? a : c;
    double hi = b < d ? b : d;
    return hi > lo ? hi - lo : 0.0;
}

std::int64_t floor_index(std::int64_t n, double v) {
    if (!(v > 0.0)) return 0;
    std::int64_t t = geom::sat_i64(v);
    return t < n ? t : n;
}

std::int64_t ceil_index(std::int64_t n, double v) {
    if (!(v > 0.0)) return 0;
    std::int64_t t = geom::sat_i64(v + ROUND_UP);
    return t < n ? t : n;
}

double clip_coverage(const Canvas* c, std::uint64_t x, std::uint64_t y) {
    std::uint64_t t = c->clip_top;
    double fx = overlap(double(x), double(x) + 1.0, c->clip_x0[t], c->clip_x1[t]);
    if (fx <= 0.0) return 0.0;
    double fy = overlap(double(y), double(y) + 1.0, c->clip_y0[t], c->clip_y1[t]);
    if (fy <= 0.0) return 0.0;
    double f = fx * fy;
    if (c->clip_mask[t] && x < std::uint64_t(c->width) && y < std::uint64_t(c->height))
        f *= UNIT.v[c->clip_mask[t][y * std::uint64_t(c->width) + x]];
    return f;
}

std::uint32_t unit_to_byte(double v) {
    double t = v * 255.0 + 0.5;
    if (!(t >= 0.0)) return 0;
    if (t >= 255.0) return 255;
    return std::uint32_t(t);
}

void over_int(std::uint8_t* px, std::uint32_t colour) {
    std::uint64_t as = colour >> 24;
    std::uint64_t s = lanes_unpack(store_word(colour, 255));
    std::uint64_t d = lanes_unpack(load(px));
    std::uint64_t t = s * as + d * (255 - as);
    store(px, lanes_pack(div255_lanes(t)));
}

double blend_mode_apply(std::uint32_t mode, double s, double d) {
    switch (mode) {
    case BLEND_MULTIPLY:
        return s * d;
    case BLEND_SCREEN:
        return s + d - s * d;
    case BLEND_OVERLAY:
        return d <= 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
    case BLEND_DARKEN:
        return s < d ? s : d;
    case BLEND_LIGHTEN:
        return s > d ? s : d;
    case BLEND_DIFFERENCE:
        return s > d ? s - d : d - s;
    case BLEND_EXCLUSION:
        return s + d - 2.0 * s * d;
    default:
        return s;
    }
}

void blend_px(const Canvas* c, std::uint8_t* px, std::uint32_t colour, double f) {
    if (!(f > 0.0)) return;
    if (f > 1.0) f = 1.0;
    std::uint32_t as = colour >> 24;
    std::uint32_t mode = c->blend_mode;
    if (f >= FULL && normal_mode(mode)) {
        if (as == 255)
            store(px, store_word(colour, 255));
        else if (as != 0)
            over_int(px, colour);
        return;
    }
    double a = UNIT.v[as] * f;
    if (a <= 0.0) return;
    if (normal_mode(mode)) {
        // a lies in (0, 1]: the same mix of unit values as the compositor's.
        mix_unit_over(px, UNIT.v[red_of(colour)], UNIT.v[green_of(colour)], UNIT.v[blue_of(colour)], a);
        return;
    }
    double da = UNIT.v[px[3]];
    double src[3] = {UNIT.v[red_of(colour)], UNIT.v[green_of(colour)], UNIT.v[blue_of(colour)]};
    for (int i = 0; i < 3; ++i) {
        double d = UNIT.v[px[i]];
        double s = src[i];
        if (!normal_mode(mode) && da > 0.0) s = (1.0 - da) * s + da * blend_mode_apply(mode, s, d / da);
        px[i] = std::uint8_t(unit_to_byte(s * a + d * (1.0 - a)));
    }
    px[3] = std::uint8_t(unit_to_byte(a + da * (1.0 - a)));
}

void blend_px_at(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage) {
    if (!c->ok || x >= std::uint64_t(c->width) || y >= std::uint64_t(c->height)) return;
    blend_px(c, pixel_at(c, x, y), colour, coverage);
}

void blend_px_masked(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage) {
    if (!c->ok || x >= std::uint64_t(c->width) || y >= std::uint64_t(c->height)) return;
    const std::uint8_t* m = c->clip_mask[c->clip_top];
    if (m) coverage *= UNIT.v[m[y * std::uint64_t(c->width) + x]];
    if (!(coverage > 0.0)) return;
    blend_px(c, pixel_at(c, x, y), colour, coverage);
}

void blend_unit_over(std::uint8_t* px, double r, double g, double b, double cov) {
    double k = 1.0 - cov;
    px[0] = std::uint8_t(unit_to_byte(r * cov + UNIT.v[px[0]] * k));
    px[1] = std::uint8_t(unit_to_byte(g * cov + UNIT.v[px[1]] * k));
    px[2] = std::uint8_t(unit_to_byte(b * cov + UNIT.v[px[2]] * k));
    px[3] = std::uint8_t(unit_to_byte(cov + UNIT.v[px[3]] * k));
}

void plot(Canvas* c, std::uint64_t x, std::uint64_t y, std::uint32_t colour, double coverage) {
    if (!c->ok || x >= std::uint64_t(c->width) || y >= std::uint64_t(c->height)) return;
    if (c->renderer) return;
    blend_px(c, pixel_at(c, x, y), colour, coverage * clip_coverage(c, x, y));
}

void fill_rect(Canvas* c, std::uint32_t colour, double x0, double y0, double x1, double y1) {
    if (!c->ok || !(x0 < x1) || !(y0 < y1) || c->renderer) return;
    std::uint64_t t = c->clip_top;
    double X0 = x0 > c->clip_x0[t] ? x0 : c->clip_x0[t];
    double Y0 = y0 > c->clip_y0[t] ? y0 : c->clip_y0[t];
    double X1 = x1 < c->clip_x1[t] ? x1 : c->clip_x1[t];
    double Y1 = y1 < c->clip_y1[t] ? y1 : c->clip_y1[t];
    if (!(X0 < X1) || !(Y0 < Y1)) return;
    const std::int64_t W = c->width, H = c->height;
    std::int64_t px0 = floor_index(W, X0), px1 = ceil_index(W, X1);
    std::int64_t py0 = floor_index(H, Y0), py1 = ceil_index(H, Y1);
    std::int64_t ix0 = 0, ix1 = 0, iy0 = 0, iy1 = 0;
    bool solid = (colour >> 24) == 255 && !c->clip_mask[t] && normal_mode(c->blend_mode);
    if (solid) {
        ix0 = ceil_index(W, X0), ix1 = floor_index(W, X1);
        iy0 = ceil_index(H, Y0), iy1 = floor_index(H, Y1);
        if (ix1 > ix0 && iy1 > iy0) {
            std::uint32_t word = store_word(colour, 255);
            for (std::int64_t y = iy0; y < iy1; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixel_at(c, 0, std::uint64_t(y)));
                fill_words(row + ix0, std::uint64_t(ix1 - ix0), word);
            }
        } else {
            ix0 = ix1 = iy0 = iy1 = 0;
        }
    }
    // Columns whose whole width lies inside [X0, X1): their coverage is the
    // row's alone, so without a mask a row of them blends through the memo.
    std::int64_t fx0 = px1, fx1 = px1;
    if (!c->clip_mask[t]) {
        fx0 = geom::sat_i64(geom::ceil(X0));
        fx1 = geom::sat_i64(geom::floor(X1));
        fx0 = fx0 < px0 ? px0 : (fx0 > px1 ? px1 : fx0);
        fx1 = fx1 < fx0 ? fx0 : (fx1 > px1 ? px1 : fx1);
    }
    for (std::int64_t y = py0; y < py1; ++y) {
        double fy = overlap(double(y), double(y) + 1.0, Y0, Y1);
        bool inner_row = y >= iy0 && y < iy1;
        for (std::int64_t x = px0; x < px1; ++x) {
            if (inner_row && x >= ix0 && x < ix1) {
                x = ix1 - 1;
                continue;
            }
            if (x == fx0 && fx1 > fx0 && !inner_row && fy > 0.0) {
                auto* row = reinterpret_cast<std::uint32_t*>(pixel_at(c, 0, std::uint64_t(y)));
                for (std::int64_t k = fx0; k < fx1;) {
                    const std::uint32_t old = row[k];
                    blend_px(c, reinterpret_cast<std::uint8_t*>(row + k), colour, fy);
                    const std::uint32_t out = row[k++];
                    k = fill_repeats(row, k, std::uint64_t(fx1), old, out);
                }
                x = fx1 - 1;
                continue;
            }
            double f = overlap(double(x), double(x) + 1.0, X0, X1) * fy;
            if (f > 0.0) blend_px_masked(c, std::uint64_t(x), std::uint64_t(y), colour, f);
        }
    }
}

void blend_row(const Canvas* c, std::uint32_t* px, const double* cov, std::uint64_t n, std::uint32_t colour,
               std::uint32_t word, bool fast) {
    // The memo remembers the last (destination, coverage) -> result: along
    // a row over a plain background most pixels repeat it, and a repeat is
    // a plain store. The inner loops run while the repeat lasts.
    std::uint32_t memo_in = 0, memo_out = 0;
    double memo_cov = NO_COVERAGE;
    const __m128d rg = _mm_set_pd(UNIT.v[green_of(colour)], UNIT.v[red_of(colour)]);
    const __m128d b1 = _mm_set_pd(1.0, UNIT.v[blue_of(colour)]);
    // A translucent colour in normal mode takes blend_px's float path
    // inline: alpha times coverage, mixed as the opaque one.
    const std::uint32_t as = colour >> 24;
    const bool plain = !fast && normal_mode(c->blend_mode);
    const double ua = UNIT.v[as];
    std::uint64_t i = 0;
    while (i < n) {
        double v = cov[i];
        if (fast && v >= FULL) {
            // Whole words across the covered stretch.
            px[i] = word;
            i = fill_full(px, cov, i + 1, n, word);
            continue;
        }
        if (!(v > 0.0)) {
            i = zero_run_end(cov, i + 1, n);
            continue;
        }
        std::uint32_t old = px[i];
        if (old == memo_in && v == memo_cov) {
            do
                px[i++] = memo_out;
            while (i < n && px[i] == memo_in && cov[i] == memo_cov);
            continue;
        }
        if (fast) {
            mix_unit_over2(px + i, rg, b1, v);
        } else if (plain && v < FULL) {
            const double a = ua * v; // v lies in (0, FULL)
            if (a > 0.0) mix_unit_over2(px + i, rg, b1, a);
        } else {
            blend_px(c, reinterpret_cast<std::uint8_t*>(px + i), colour, v);
        }
        memo_in = old;
        memo_cov = v;
        memo_out = px[i];
        ++i;
    }
}

void coverage_runs(CoverageRuns* runs, const double* cov, std::uint64_t start, std::uint64_t end,
                   bool merge_full) {
    runs->count = 0;
    std::uint64_t x = start;
    while (x < end) {
        double v = cov[x];
        if (!(v > 0.0)) {
            ++x;
            continue;
        }
        if (runs->count == MAX_RUNS) {
            runs->count = RUNS_INVALID;
            return;
        }
        std::uint64_t e = x + 1;
        if (merge_full && v >= FULL) {
            while (e < end && cov[e] >= FULL)
                ++e;
        } else {
            while (e < end && cov[e] == v)
                ++e;
        }
        runs->run_start[runs->count] = std::uint32_t(x);
        runs->run_end[runs->count] = std::uint32_t(e);
        runs->run_value[runs->count] = v;
        runs->count += 1;
        x = e;
    }
}

void blend_runs(const Canvas* c, std::uint32_t* px, std::uint64_t base, const CoverageRuns* runs,
                std::uint32_t colour, std::uint32_t word, bool fast) {
    if (runs->count > MAX_RUNS) return;
    const __m128d rg = _mm_set_pd(UNIT.v[green_of(colour)], UNIT.v[red_of(colour)]);
    const __m128d b1 = _mm_set_pd(1.0, UNIT.v[blue_of(colour)]);
    std::uint32_t memo_in = 0, memo_out = 0;
    double memo_cov = NO_COVERAGE;
    for (std::uint64_t k = 0; k < runs->count; ++k) {
        std::uint32_t* p = px + (runs->run_start[k] - base);
        const std::uint64_t n = runs->run_end[k] - runs->run_start[k];
        const double v = runs->run_value[k];
        if (fast && v >= FULL) {
            fill_words(p, n, word);
            continue;
        }
        std::uint64_t i = 0;
        while (i < n) {
            std::uint32_t old = p[i];
            if (old == memo_in && v == memo_cov) {
                i = fill_repeats(p, i, n, memo_in, memo_out);
                continue;
            }
            if (fast)
                mix_unit_over2(p + i, rg, b1, v);
            else
                blend_px(c, reinterpret_cast<std::uint8_t*>(p + i), colour, v);
            memo_in = old;
            memo_cov = v;
            memo_out = p[i];
            ++i;
        }
    }
}

namespace {

// An unwritten stretch is always long enough to be blended as a run.
constexpr std::int64_t LONG_RUN = 32;
static_assert(std::uint64_t(LONG_RUN) <= raster::LAZY_RUN);

// One stretch of n pixels under the single coverage v, as blend_runs
// blends it.
void blend_stretch(const Canvas* c, std::uint32_t* px, std::uint64_t n, double v, std::uint32_t colour,
                   std::uint32_t word, bool fast) {
    if (v <= 0.0) return;
    CoverageRuns one;
    one.count = 1;
    one.run_start[0] = 0;
    one.run_end[0] = std::uint32_t(n);
    one.run_value[0] = v;
    blend_runs(c, px, 0, &one, colour, word, fast);
}

// The raster's repeated-row band, read once per composite rather than
// asked of the raster for every row.
struct Band {
    std::uint64_t start, end, source;
    std::uint64_t source_of(std::uint64_t y) const { return y >= start && y < end ? source : y; }
    bool alias(std::uint64_t y) const { return y >= start && y < end && y > source; }
};

// blend_row over columns lo..hi of raster row ry (px at column lo), with
// the row's stretch of one coverage, when long, blended as a single run
// without reading its cells.
void blend_row_runs(const Canvas* c, const raster::Raster* r, std::uint64_t ry, std::uint32_t* px,
                    const double* cov, std::int64_t lo, std::int64_t hi, std::uint32_t colour,
                    std::uint32_t word, bool fast) {
    std::uint64_t u0 = 0, u1 = 0;
    std::int64_t s = hi, e = hi;
    double v = 0.0;
    if (hi - lo >= LONG_RUN && raster::row_run(r, ry, &u0, &u1, &v)) {
        s = std::int64_t(u0) > lo ? std::int64_t(u0) : lo;
        e = std::int64_t(u1) < hi ? std::int64_t(u1) : hi;
    }
    if (e - s < LONG_RUN) {
        blend_row(c, px, cov + lo, std::uint64_t(hi - lo), colour, word, fast);
        return;
    }
    blend_row(c, px, cov + lo, std::uint64_t(s - lo), colour, word, fast);
    blend_stretch(c, px + (s - lo), std::uint64_t(e - s), v, colour, word, fast);
    blend_row(c, px + (e - lo), cov + e, std::uint64_t(hi - e), colour, word, fast);
}

// Pixels of a band row whose ground is kept to compare the next one's.
constexpr std::uint64_t KEPT_GROUND = 512;

// The clip's whole-pixel columns (as raster columns) and rows (as canvas rows).
struct Cols {
    std::int64_t lo, hi, cy0, cy1;
};

// fill_coverage in normal mode without a clip mask, on the AVX2 lanes: one
// row blender for the whole shape, short rows straight through it, rows
// with a long stretch of one coverage through the run path.
__attribute__((target("avx2"), noinline)) void fill_rows_avx2(Canvas* c, const raster::Raster* r,
                                                              std::int64_t dx, std::int64_t dy,
                                                              std::uint32_t colour, Cols k) {
    const std::int64_t sx0 = std::int64_t(raster::span_x0(r)), sx1 = std::int64_t(raster::span_x1(r));
    const std::int64_t sy0 = std::int64_t(raster::span_y0(r)), sy1 = std::int64_t(raster::span_y1(r));
    const std::int64_t W = c->width, H = c->height;
    const bool fast = (colour >> 24) == 255;
    const std::uint32_t word = store_word(colour, 255);
    Row4 blend(colour, word, fast);
    const Band band{r->band_start, r->band_end, r->band_source};
    const bool banded = band.end > band.start;
    CoverageRuns runs;
    runs.count = RUNS_INVALID;
    // The ground of the last band row blended and where its result lies.
    std::uint32_t kept_ground[KEPT_GROUND];
    const std::uint32_t* kept_out = nullptr;
    bool varied = false; // a band row's ground differed from the last one's
    auto plot_span = [&](const double* cov, std::int64_t ty, std::int64_t a, std::int64_t b) {
        for (std::int64_t x = a; x < b; ++x) {
            const std::int64_t tx = dx + x;
            if (cov[x] > 0.0 && tx >= 0 && tx < W)
                plot(c, std::uint64_t(tx), std::uint64_t(ty), colour, cov[x]);
        }
    };
    // An inner row of whole clip columns: a long stretch of one coverage
    // as one run, the rest through the row blender.
    auto blend_inner = [&](std::uint32_t* px, const double* cov, std::uint64_t ry) {
        if (k.hi - k.lo >= LONG_RUN) {
            std::uint64_t u0 = 0, u1 = 0;
            double v = 0.0;
            if (raster::row_run(r, ry, &u0, &u1, &v)) {
                const std::int64_t s = std::int64_t(u0) > k.lo ? std::int64_t(u0) : k.lo;
                const std::int64_t e = std::int64_t(u1) < k.hi ? std::int64_t(u1) : k.hi;
                if (e - s >= LONG_RUN) {
                    blend.row(px, cov + k.lo, std::uint64_t(s - k.lo));
                    blend.run(px + (s - k.lo), std::uint64_t(e - s), v);
                    blend.row(px + (e - k.lo), cov + e, std::uint64_t(k.hi - e));
                    return;
                }
            }
        }
        blend.row(px, cov + k.lo, std::uint64_t(k.hi - k.lo));
    };
    const std::int64_t y0 = sy0 > -dy ? sy0 : -dy, y1 = sy1 < H - dy ? sy1 : H - dy;
    if (k.lo == sx0 && k.hi == sx1 && k.hi > k.lo && dy + y0 >= k.cy0 && dy + y1 <= k.cy1) {
        // Every row whole and inside the clip (the usual small shape), as
        // the loop below takes such rows: cells read as they are (an
        // unwritten stretch goes the run path), band rows repeated.
        const std::uint64_t n = std::uint64_t(k.hi - k.lo);
        auto* px = reinterpret_cast<std::uint32_t*>(c->pixels) + (dy + y0) * W + (dx + k.lo);
        if (!banded) {
            const double* cov = r->cells + std::uint64_t(y0) * r->stride;
            for (std::int64_t ry = y0; ry < y1; ++ry, px += W, cov += r->stride)
                blend_inner(px, cov, std::uint64_t(ry));
            return;
        }
        for (std::int64_t ry = y0; ry < y1; ++ry, px += W) {
            const std::uint64_t y = std::uint64_t(ry);
            if (band.alias(y)) {
                // An opaque colour's runs on a wide row are mostly whole
                // words: storing them beats comparing the ground and
                // copying the row.
                if (fast && n >= WIDE_FILL && runs.count != RUNS_INVALID) {
                    blend.runs(px, std::uint64_t(k.lo), &runs);
                    continue;
                }
                if (kept_out) {
                    if (std::memcmp(px, kept_ground, n * 4) == 0) {
                        std::memcpy(px, kept_out, n * 4);
                        continue;
                    }
                    // The ground changes down the band (a photo): keeping
                    // and comparing it would cost every row for nothing.
                    kept_out = nullptr;
                    varied = true;
                }
                if (n <= KEPT_GROUND && !varied) {
                    std::memcpy(kept_ground, px, n * 4);
                    kept_out = px;
                }
                if (runs.count != RUNS_INVALID) {
                    blend.runs(px, std::uint64_t(k.lo), &runs);
                    continue;
                }
            }
            if (band.alias(y + 1)) {
                if (!band.alias(y) && n <= KEPT_GROUND) {
                    std::memcpy(kept_ground, px, n * 4);
                    kept_out = px;
                }
                const double* cov = raster::row(r, y);
                coverage_runs(&runs, cov, std::uint64_t(k.lo), std::uint64_t(k.hi), fast);
                blend_inner(px, cov, y);
                continue;
            }
            blend_inner(px, r->cells + band.source_of(y) * r->stride, y);
        }
        return;
    }
    for (std::int64_t ry = y0; ry < y1; ++ry) {
        const std::int64_t ty = dy + ry;
        // An unclipped row reads its cells as they are: an unwritten
        // stretch lies inside it and is long, so it goes the run path.
        const bool inner = ty >= k.cy0 && ty < k.cy1;
        const double* cov =
            inner && k.lo == sx0 && k.hi == sx1 && !(banded && band.alias(std::uint64_t(ry + 1)))
                ? r->cells + (banded ? band.source_of(std::uint64_t(ry)) : std::uint64_t(ry)) * r->stride
                : raster::row(r, std::uint64_t(ry));
        if (!inner) {
            // A row the clip cuts through: every pixel takes the clip's share.
            plot_span(cov, ty, sx0, sx1);
            continue;
        }
        plot_span(cov, ty, sx0, k.lo);
        plot_span(cov, ty, k.hi, sx1);
        if (k.hi <= k.lo) continue;
        auto* px = reinterpret_cast<std::uint32_t*>(c->pixels) + ty * W + (dx + k.lo);
        // A repeated row over the same ground as the last one gets its
        // pixels; else it takes the runs of the band's first row.
        const std::uint64_t n = std::uint64_t(k.hi - k.lo);
        const bool repeat = banded && band.alias(std::uint64_t(ry));
        if (repeat && kept_out && std::memcmp(px, kept_ground, n * 4) == 0) {
            std::memcpy(px, kept_out, n * 4);
            continue;
        }
        if (banded && n <= KEPT_GROUND && (repeat || band.alias(std::uint64_t(ry + 1)))) {
            std::memcpy(kept_ground, px, n * 4);
            kept_out = px;
        }
        if (repeat && runs.count != RUNS_INVALID) {
            blend.runs(px, std::uint64_t(k.lo), &runs);
            continue;
        }
        if (banded && band.alias(std::uint64_t(ry + 1)))
            coverage_runs(&runs, cov, std::uint64_t(k.lo), std::uint64_t(k.hi), fast);
        blend_inner(px, cov, std::uint64_t(ry));
    }
}

} // namespace

void fill_coverage(Canvas* c, const raster::Raster* r, std::int64_t dx, std::int64_t dy,
                   std::uint32_t colour) {
    if (!c->ok || c->renderer || !r->ok || r->cells == nullptr) return;
    const std::int64_t sx0 = std::int64_t(raster::span_x0(r)), sx1 = std::int64_t(raster::span_x1(r));
    const std::int64_t sy0 = std::int64_t(raster::span_y0(r)), sy1 = std::int64_t(raster::span_y1(r));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const std::int64_t W = c->width, H = c->height;
    const std::uint64_t t = c->clip_top;
    std::int64_t cx0 = ceil_index(W, c->clip_x0[t]), cx1 = floor_index(W, c->clip_x1[t]);
    std::int64_t cy0 = ceil_index(H, c->clip_y0[t]), cy1 = floor_index(H, c->clip_y1[t]);
    if (c->clip_mask[t]) cx0 = cx1 = cy0 = cy1 = 0; // every pixel takes the masked plot
    const bool fast = (colour >> 24) == 255 && normal_mode(c->blend_mode);
    const std::uint32_t word = store_word(colour, 255);
    CoverageRuns runs;
    runs.count = RUNS_INVALID;

    // Columns whose pixels lie wholly inside the clip, shared by all inner rows.
    const bool left_clipped = cx0 - dx > sx0;
    const bool right_clipped = cx1 - dx < sx1;
    std::int64_t lo = left_clipped ? cx0 - dx : sx0;
    std::int64_t hi = right_clipped ? cx1 - dx : sx1;
    if (hi < lo) hi = lo;
    if (lo > sx1) lo = hi = sx1;

    auto plot_cols = [&](const double* cov, std::int64_t ty, std::int64_t a, std::int64_t b) {
        for (std::int64_t x = a; x < b; ++x) {
            if (cov[x] > 0.0) {
                std::int64_t tx = dx + x;
                if (tx >= 0 && tx < W) plot(c, std::uint64_t(tx), std::uint64_t(ty), colour, cov[x]);
            }
        }
    };

    const Band band{r->band_start, r->band_end, r->band_source};
    if (avx2_wanted && normal_mode(c->blend_mode) && !c->clip_mask[t]) {
        if ((colour >> 24) != 0) fill_rows_avx2(c, r, dx, dy, colour, Cols{lo, hi, cy0, cy1});
        return;
    }
    for (std::int64_t ry = sy0; ry < sy1; ++ry) {
        const std::int64_t ty = dy + ry;
        if (ty < 0 || ty >= H) continue;
        const bool inner = ty >= cy0 && ty < cy1;
        // The cells themselves are read unless the whole row goes through
        // the run path: an unwritten stretch is written for them first.
        const bool whole = inner && lo == sx0 && hi == sx1 && !band.alias(std::uint64_t(ry + 1));
        const double* cov = whole ? r->cells + band.source_of(std::uint64_t(ry)) * r->stride
                                  : raster::row(r, std::uint64_t(ry));
        if (inner) {
            plot_cols(cov, ty, sx0, lo);
            plot_cols(cov, ty, hi, sx1);
            if (hi > lo) {
                auto* px = reinterpret_cast<std::uint32_t*>(c->pixels) + ty * W + (dx + lo);
                if (band.alias(std::uint64_t(ry)) && runs.count != RUNS_INVALID) {
                    blend_runs(c, px, std::uint64_t(lo), &runs, colour, word, fast);
                } else {
                    blend_row_runs(c, r, std::uint64_t(ry), px, cov, lo, hi, colour, word, fast);
                    if (band.alias(std::uint64_t(ry + 1)))
                        coverage_runs(&runs, cov, std::uint64_t(lo), std::uint64_t(hi), fast);
                }
            }
        } else {
            plot_cols(cov, ty, sx0, sx1);
        }
    }
}

namespace {

__attribute__((target("avx2"), noinline)) void blend_row_avx2(std::uint32_t* px, const double* cov,
                                                              std::uint64_t n, std::uint32_t colour) {
    const Row4 blend(colour, store_word(colour, 255), (colour >> 24) == 255);
    blend.row(px, cov, n);
}

} // namespace

void blend_row_whole(const Canvas* c, std::uint32_t* px, const double* cov, std::uint64_t n,
                     std::uint32_t colour) {
    // As fill_coverage: a colour of alpha 0 draws nothing either way.
    if ((colour >> 24) == 0) return;
    if (avx2_wanted && normal_mode(c->blend_mode)) {
        blend_row_avx2(px, cov, n, colour);
        return;
    }
    blend_row(c, px, cov, n, colour, store_word(colour, 255),
              (colour >> 24) == 255 && normal_mode(c->blend_mode));
}

bool blends_whole(const Canvas* c, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (!c->ok || c->renderer || !normal_mode(c->blend_mode) || !(x0 < x1) || !(y0 < y1)) return false;
    const std::uint64_t t = c->clip_top;
    if (c->clip_mask[t]) return false;
    const std::int64_t W = c->width, H = c->height;
    return x0 >= 0 && y0 >= 0 && x0 >= ceil_index(W, c->clip_x0[t]) && x1 <= floor_index(W, c->clip_x1[t]) &&
           y0 >= ceil_index(H, c->clip_y0[t]) && y1 <= floor_index(H, c->clip_y1[t]);
}

std::uint32_t byte_get(const std::uint8_t* p) {
    return *p;
}
double byte_unit(const std::uint8_t* p) {
    return UNIT.v[*p];
}
void byte_put(std::uint8_t* p, std::uint32_t v) {
    *p = std::uint8_t(v);
}
std::uint32_t alpha_of(std::uint32_t colour) {
    return colour >> 24;
}
std::uint32_t red_of(std::uint32_t colour) {
    return (colour >> 16) & 0xFF;
}
std::uint32_t green_of(std::uint32_t colour) {
    return (colour >> 8) & 0xFF;
}
std::uint32_t blue_of(std::uint32_t colour) {
    return colour & 0xFF;
}

} // namespace canvas

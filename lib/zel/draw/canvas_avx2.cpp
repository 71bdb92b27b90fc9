// The canvas's AVX2 row blender (Row4) and the two fill paths built on it:
// a whole shape's rows (fill_rows_avx2), one row (blend_row_avx2) and rows
// of coverage bytes read through a table (blend_byte_rows_avx2). Its
// bytes are the SSE2 path's (canvas_fill.cpp), which the hash tests hold.
#include <cstring>
#include <immintrin.h>

#include "zel/draw/canvas.h"
#include "zel/draw/canvas_internal.h"
#include "zel/draw/raster.h"

namespace canvas {

using namespace detail;

namespace {

// The fixed-point mix's coverage scale (2^15) and its rounding-boundary
// test: 2^14 (the half) plus the 128 of the window, added to the low half
// of (S - D) * c; bits 8 to 14 all clear (a remainder below 256) mean near.
// The window is as narrow as the rounded coverage's error allows: a pixel
// mixed the float way costs several times a fixed-point one.
constexpr double COVERAGE_ONE = 32768.0;
constexpr std::int16_t NEAR_BIAS = 0x4000 + 0x80;
constexpr std::int16_t NEAR_BITS = 0x7F00;
// Entries of a coverage-byte table.
constexpr std::uint64_t BYTE_COVERAGES = 256;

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
        const int fm = FAST ? 0 : _mm256_movemask_pd(f0) | _mm256_movemask_pd(f1) << 4;
        const __m256d zero = _mm256_setzero_pd();
        const __m256d a0 = FAST ? _mm256_max_pd(c0, zero) : _mm256_mul_pd(ua, _mm256_max_pd(c0, zero));
        const __m256d a1 = FAST ? _mm256_max_pd(c1, zero) : _mm256_mul_pd(ua, _mm256_max_pd(c1, zero));
        const __m256d k = _mm256_set1_pd(COVERAGE_ONE);
        const __m128i c8 = _mm_packs_epi32(_mm256_cvtpd_epi32(_mm256_mul_pd(a0, k)),
                                           _mm256_cvtpd_epi32(_mm256_mul_pd(a1, k)));
        mix8(
            p, s, c8, fm, [&](int j) __attribute__((target("avx2"))) {
                double av[8];
                _mm256_storeu_pd(av, a0);
                _mm256_storeu_pd(av + 4, a1);
                return av[j];
            });
    }

    // group8 from the eight pixels' 15-bit coverages c8 and whole lanes fm
    // (none for an opaque colour) on: lane j's coverage is coverage(j)
    // where the float mix mends it.
    template <typename Coverage>
    __attribute__((target("avx2"))) void mix8(std::uint32_t* p, __m256i s, __m128i c8, int fm,
                                              const Coverage& coverage) const {
        auto* q = reinterpret_cast<__m256i*>(p);
        const __m256i old = _mm256_loadu_si256(q);
        if (fm == 255) {
            _mm256_storeu_si256(q, over8(old));
            return;
        }
        const __m256i c16 = _mm256_broadcastsi128_si256(c8);
        const __m256i cl =
            _mm256_shuffle_epi8(c16, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4,
                                                      5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
        const __m256i ch = _mm256_shuffle_epi8(c16, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11,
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
        if (__builtin_expect(!_mm256_testz_si256(nv, nv), 0)) {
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
            std::uint32_t ground[8];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(ground), old);
            for (; near != 0; near &= near - 1) {
                const int j = __builtin_ctz(near);
                std::uint32_t m = ground[j];
                mix_unit_over2(&m, rg, b1, coverage(j));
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

    // A byte's coverage as group8 mixes it, in byte_coverages' table: the
    // 15-bit form of max(table[b], 0) (times the colour's alpha when it is
    // translucent), with WHOLE_BYTE set where table[b] is at least FULL.
    static constexpr std::uint16_t WHOLE_BYTE = 0x8000;

    // The 256 bytes' coverages for table, in out.
    template <bool FAST>
    __attribute__((target("avx2"))) void byte_coverages(std::uint16_t* out, const double* table) const {
        const __m256d zero = _mm256_setzero_pd(), k = _mm256_set1_pd(COVERAGE_ONE);
        const __m256d fullv = _mm256_set1_pd(FULL);
        for (std::uint64_t b = 0; b < BYTE_COVERAGES; b += 8) {
            const __m256d c0 = _mm256_loadu_pd(table + b), c1 = _mm256_loadu_pd(table + b + 4);
            const __m256d a0 = FAST ? _mm256_max_pd(c0, zero) : _mm256_mul_pd(ua, _mm256_max_pd(c0, zero));
            const __m256d a1 = FAST ? _mm256_max_pd(c1, zero) : _mm256_mul_pd(ua, _mm256_max_pd(c1, zero));
            const __m128i c8 = _mm_packs_epi32(_mm256_cvtpd_epi32(_mm256_mul_pd(a0, k)),
                                               _mm256_cvtpd_epi32(_mm256_mul_pd(a1, k)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), c8);
            unsigned whole = unsigned(_mm256_movemask_pd(_mm256_cmp_pd(c0, fullv, _CMP_GE_OQ)) |
                                      _mm256_movemask_pd(_mm256_cmp_pd(c1, fullv, _CMP_GE_OQ)) << 4);
            for (; whole != 0; whole &= whole - 1)
                out[b + unsigned(__builtin_ctz(whole))] |= WHOLE_BYTE;
        }
    }

    // Eight pixels p[0..8) with coverages table[b[k]] for the eight bytes
    // of bytes, as steps8 blends eight cells holding those coverages: the
    // bytes' coverages read from byte_coverages' table (cov16), as group8
    // would make them from the table's.
    template <bool FAST>
    __attribute__((target("avx2"))) void bytes8(std::uint32_t* p, const std::uint8_t* bytes,
                                                const std::uint16_t* cov16, const double* table) const {
        // Two halves, each a chain of inserts, joined.
        __m128i lo = _mm_cvtsi32_si128(cov16[bytes[0]]), hi = _mm_cvtsi32_si128(cov16[bytes[4]]);
        lo = _mm_insert_epi16(lo, cov16[bytes[1]], 1);
        hi = _mm_insert_epi16(hi, cov16[bytes[5]], 1);
        lo = _mm_insert_epi16(lo, cov16[bytes[2]], 2);
        hi = _mm_insert_epi16(hi, cov16[bytes[6]], 2);
        lo = _mm_insert_epi16(lo, cov16[bytes[3]], 3);
        hi = _mm_insert_epi16(hi, cov16[bytes[7]], 3);
        const __m128i v = _mm_unpacklo_epi64(lo, hi);
        // The whole lanes' bits, one a lane: the signed pack keeps signs.
        const int fm = _mm_movemask_epi8(_mm_packs_epi16(v, v)) & 0xFF;
        if (FAST && fm == 0xFF) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_broadcastsi128_si256(w4));
            return;
        }
        const __m128i c8 = _mm_and_si128(v, _mm_set1_epi16(std::int16_t(~WHOLE_BYTE)));
        mix8(
            p, s16x4, c8, FAST ? 0 : fm, [&](int j) __attribute__((target("avx2"))) {
                const double c = table[bytes[j]], a = c > 0.0 ? c : 0.0;
                return FAST ? a : _mm256_cvtsd_f64(ua) * a;
            });
    }

    // rows x n pixels from px (rows stride apart) with coverage table[b]
    // for each byte b of src (rows src_stride apart), as row blends cells
    // holding those coverages. Eight bytes of 0 are skipped when table[0]
    // draws nothing; the last one to seven pixels of a row go through an
    // eight-pixel copy, the bytes' missing lanes 0 and never stored.
    template <bool FAST>
    __attribute__((target("avx2"))) void
    byte_rows(std::uint32_t* px, std::uint64_t stride, const std::uint8_t* src, std::uint64_t src_stride,
              std::uint64_t n, std::uint64_t rows, const double* table) const {
        alignas(16) std::uint16_t cov16[BYTE_COVERAGES];
        byte_coverages<FAST>(cov16, table);
        const bool skip = !(table[0] > 0.0);
        const std::uint64_t whole8 = n & ~std::uint64_t(7), rest = n - whole8;
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(std::int32_t(rest)),
                                                 _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        for (std::uint64_t y = 0; y < rows; ++y, px += stride, src += src_stride) {
            for (std::uint64_t i = 0; i < whole8; i += 8) {
                std::uint64_t b;
                std::memcpy(&b, src + i, sizeof b);
                if (b == 0 && skip) continue;
                bytes8<FAST>(px + i, src + i, cov16, table);
            }
            if (rest == 0) continue;
            std::uint8_t last[8] = {};
            std::memcpy(last, src + whole8, rest);
            std::uint64_t b;
            std::memcpy(&b, last, sizeof b);
            if (b == 0 && skip) continue;
            alignas(32) std::uint32_t tp[8];
            int* q = reinterpret_cast<int*>(px + whole8);
            _mm256_store_si256(reinterpret_cast<__m256i*>(tp), _mm256_maskload_epi32(q, lanes));
            bytes8<FAST>(tp, last, cov16, table);
            _mm256_maskstore_epi32(q, lanes, _mm256_load_si256(reinterpret_cast<const __m256i*>(tp)));
        }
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

// Pixels of a band row whose ground is kept to compare the next one's.
constexpr std::uint64_t KEPT_GROUND = 512;

} // namespace

// fill_coverage in normal mode without a clip mask, on the AVX2 lanes: one
// row blender for the whole shape, short rows straight through it, rows
// with a long stretch of one coverage through the run path.
__attribute__((target("avx2"), noinline)) void detail::fill_rows_avx2(Canvas* c, const raster::Raster* r,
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

__attribute__((target("avx2"), noinline)) void detail::blend_row_avx2(std::uint32_t* px, const double* cov,
                                                                      std::uint64_t n, std::uint32_t colour) {
    const Row4 blend(colour, store_word(colour, 255), (colour >> 24) == 255);
    blend.row(px, cov, n);
}

__attribute__((target("avx2"), noinline)) void
detail::blend_byte_rows_avx2(std::uint32_t* px, std::uint64_t stride, const std::uint8_t* src,
                             std::uint64_t src_stride, std::uint64_t n, std::uint64_t rows,
                             std::uint32_t colour, const double* table) {
    const Row4 blend(colour, store_word(colour, 255), (colour >> 24) == 255);
    if (blend.fast)
        blend.byte_rows<true>(px, stride, src, src_stride, n, rows, table);
    else
        blend.byte_rows<false>(px, stride, src, src_stride, n, rows, table);
}

} // namespace canvas

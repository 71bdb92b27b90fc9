// Packed-pixel arithmetic and the blurs of softened backdrops: running-sum
// box passes on four 16-bit lanes per word, and a separable gaussian whose
// 16.16 taps sum to exactly 65536.
#include <cfloat>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#include "runtime/rt.h"
#include "zel/draw/effect.h"

namespace effect {

namespace {

// Whether the gaussian passes may take their AVX2 form (the tests turn it
// off to run the SSE2 form on the same machine).
struct State {
    bool avx2_allowed = true;
};
State g_state;

bool avx2_in_use() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have && g_state.avx2_allowed;
}

constexpr std::uint64_t PAIR = 0x0000FFFF0000FFFFull;
// 1.0 and one half in the 16.16 fixed point of the taps and reciprocals.
constexpr std::int64_t FIX_ONE = 65536;
constexpr std::int64_t FIX_HALF = 0x8000;
// Gaussian taps reach three sigmas each way, rounded up (a reach within
// 0.001 above a whole number stays at it).
constexpr double REACH_SIGMAS = 3.0;
constexpr double REACH_ROUND_UP = 0.999;
// exp_neg halves its argument at most this often: more than any finite
// double needs (they stay below 2^1024) to come down to 0.5.
constexpr int MAX_HALVINGS = 1100;

// The reciprocal of a box window of 2r + 1 pixels in 16.16, rounded.
constexpr std::uint64_t window_inverse(std::int64_t r) {
    return std::uint64_t((r + FIX_ONE) / (2 * r + 1));
}

inline std::int64_t clamp_radius(std::int64_t r, std::int64_t hi) {
    return r < 0 ? 0 : r > hi ? hi : r;
}

// Lanes 0 and 2, and lanes 1 and 3, divided in one 64-bit product each.
inline std::uint32_t div_lanes(std::uint64_t v, std::uint64_t inv) {
    constexpr std::uint64_t HALF = 0x0000800000008000ull;
    std::uint64_t lo = (((v & PAIR) * inv + HALF) >> 16) & 0x000000FF000000FFull;
    std::uint64_t hi = ((((v >> 16) & PAIR) * inv + HALF) >> 16) & 0x000000FF000000FFull;
    std::uint64_t both = lo | hi << 8; // bytes 0, 1 in the low half, 2, 3 in the high
    return std::uint32_t(both | both >> 16);
}

// A pixel's bytes 0 and 2 in the 32-bit halves of one word, 1 and 3 in another.
inline std::uint64_t even_bytes(std::uint32_t px) {
    return (px & 0xFFu) | std::uint64_t(px & 0xFF0000u) << 16;
}
inline std::uint64_t odd_bytes(std::uint32_t px) {
    return ((px >> 8) & 0xFFu) | std::uint64_t((px >> 24) & 0xFFu) << 32;
}
// Sums of at most 255 * 65536 per half, so each rounded byte stays in place.
inline std::uint32_t join_sums(std::uint64_t even, std::uint64_t odd) {
    constexpr std::uint64_t HALF = 0x0000800000008000ull;
    even = ((even + HALF) >> 16) & 0x000000FF000000FFull;
    odd = ((odd + HALF) >> 16) & 0x000000FF000000FFull;
    std::uint64_t w = even | odd << 8;
    return std::uint32_t(w | w >> 16);
}

// Taps that the two-halves path adds exactly: none negative, total at most 65536.
bool kernel_in_range(const std::int64_t* k, std::int64_t radius) {
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i <= 2 * radius; ++i) {
        if (k[i] < 0 || k[i] > FIX_ONE) return false;
        sum += k[i];
    }
    return sum <= FIX_ONE;
}

inline std::int64_t clamp_index(std::int64_t i, std::int64_t n) {
    return i < 0 ? 0 : i >= n ? n - 1 : i;
}

// The plain form, byte by byte, for any taps.
void gauss_pass_bytes(const std::uint32_t* src, std::uint32_t* dst, std::int64_t width, std::int64_t height,
                      std::int64_t radius, const std::int64_t* kernel, bool vertical) {
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            // Any taps at all: a byte times a 64-bit tap, 129 times over,
            // needs 80 bits.
            __int128 sum[4] = {0, 0, 0, 0};
            for (std::int64_t i = -radius; i <= radius; ++i) {
                std::int64_t sx = vertical ? x : clamp_index(x + i, width);
                std::int64_t sy = vertical ? clamp_index(y + i, height) : y;
                std::uint32_t px = src[sy * width + sx];
                for (int b = 0; b < 4; ++b)
                    sum[b] += __int128((px >> (8 * b)) & 0xFF) * kernel[i + radius];
            }
            std::uint32_t out = 0;
            for (int b = 0; b < 4; ++b)
                out |= (std::uint32_t((sum[b] + FIX_HALF) >> 16) & 0xFF) << (8 * b);
            dst[y * width + x] = out;
        }
    }
}

// One output pixel of a gaussian pass, neighbours clamped into the image.
std::uint32_t gauss_one(const std::uint32_t* src, std::int64_t width, std::int64_t height, std::int64_t x,
                        std::int64_t y, std::int64_t R, const std::int64_t* k, bool vertical) {
    std::uint64_t even = 0, odd = 0;
    for (std::int64_t i = -R; i <= R; ++i) {
        std::uint32_t px = vertical ? src[clamp_index(y + i, height) * width + x]
                                    : src[y * width + clamp_index(x + i, width)];
        even += even_bytes(px) * std::uint64_t(k[i + R]);
        odd += odd_bytes(px) * std::uint64_t(k[i + R]);
    }
    return join_sums(even, odd);
}

bool taps_fit_i16(const std::int64_t* k, std::int64_t R) {
    for (std::int64_t i = 0; i <= 2 * R; ++i)
        if (k[i] > INT16_MAX) return false; // the vector form multiplies signed 16-bit lanes
    return true;
}

// Two taps at once: a pixel's bytes and its right neighbour's (or, for the
// vertical pass, the pixel below's) side by side in 16-bit lanes,
// (p.c0, q.c0, p.c1, q.c1, ...), so that one pairwise multiply-add by the
// tap pair (k[2j], k[2j + 1]) gives one pixel's four channel sums for two
// taps in 32-bit lanes. Every such pair is unpacked once and serves all the
// outputs that read it. The sums are the byte-by-byte ones exactly: the
// taps are whole numbers in [0, 32767] summing to at most 65536, so no sum
// passes 255 * 65536 < 2^31, and the order of whole-number additions that
// never overflow changes nothing.
inline void interleave4(const std::uint32_t* a, const std::uint32_t* b, __m128i* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i lo = _mm_unpacklo_epi8(va, vb), hi = _mm_unpackhi_epi8(va, vb);
    out[0] = _mm_unpacklo_epi8(lo, zero);
    out[1] = _mm_unpackhi_epi8(lo, zero);
    out[2] = _mm_unpacklo_epi8(hi, zero);
    out[3] = _mm_unpackhi_epi8(hi, zero);
}

// Four pixels' 32-bit channel sums in 16.16, which started from one half
// (rounding: still below 2^31), cut to bytes and packed.
inline __m128i round_pack(__m128i a0, __m128i a1, __m128i a2, __m128i a3) {
    a0 = _mm_srli_epi32(a0, 16);
    a1 = _mm_srli_epi32(a1, 16);
    a2 = _mm_srli_epi32(a2, 16);
    a3 = _mm_srli_epi32(a3, 16);
    return _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
}

// Four (or eight) outputs from the pair vectors of tap pair j at at[j]:
// output q takes at[j][x + q] times tap pair j, so the pairs of outputs q
// and q + 1 lie side by side. kp holds tap pair j in every 32-bit lane.
struct Narrow {
    static void pairs4(const std::uint32_t* a, const std::uint32_t* b, __m128i* out) {
        interleave4(a, b, out);
    }
    static __m128i taps4(const __m128i* const* at, std::int64_t x, const __m128i* kp, std::int64_t P) {
        __m128i a0 = _mm_set1_epi32(int(FIX_HALF)), a1 = a0, a2 = a0, a3 = a0;
        for (std::int64_t j = 0; j < P; ++j) {
            const __m128i* pairs = at[j] + x;
            const __m128i k = kp[j];
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(pairs[0], k));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(pairs[1], k));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(pairs[2], k));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(pairs[3], k));
        }
        return round_pack(a0, a1, a2, a3);
    }
    // Eight outputs at once, stored at d: the tap loop's own work shared.
    static void taps8(const __m128i* const* at, std::int64_t x, const __m128i* kp, std::int64_t P,
                      std::uint32_t* d) {
        __m128i a0 = _mm_set1_epi32(int(FIX_HALF)), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0,
                a7 = a0;
        for (std::int64_t j = 0; j < P; ++j) {
            const __m128i* pairs = at[j] + x;
            const __m128i k = kp[j];
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(pairs[0], k));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(pairs[1], k));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(pairs[2], k));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(pairs[3], k));
            a4 = _mm_add_epi32(a4, _mm_madd_epi16(pairs[4], k));
            a5 = _mm_add_epi32(a5, _mm_madd_epi16(pairs[5], k));
            a6 = _mm_add_epi32(a6, _mm_madd_epi16(pairs[6], k));
            a7 = _mm_add_epi32(a7, _mm_madd_epi16(pairs[7], k));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), round_pack(a0, a1, a2, a3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), round_pack(a4, a5, a6, a7));
    }
};

// The same with two outputs per 256-bit multiply-add: the same products
// and whole-number sums, so the same bytes.
struct Wide {
    // The bytes of each pair widened in one step.
    __attribute__((target("avx2"))) static void pairs4(const std::uint32_t* a, const std::uint32_t* b,
                                                       __m128i* out) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const __m256i lo = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(va, vb));
        const __m256i hi = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(va, vb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2), hi);
    }
    __attribute__((target("avx2"))) static __m128i taps4(const __m128i* const* at, std::int64_t x,
                                                         const __m128i* kp, std::int64_t P) {
        __m256i a01 = _mm256_set1_epi32(int(FIX_HALF)), a23 = a01;
        for (std::int64_t j = 0; j < P; ++j) {
            const __m128i* pairs = at[j] + x;
            const __m256i k = _mm256_broadcastsi128_si256(kp[j]);
            a01 = _mm256_add_epi32(
                a01, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs)), k));
            a23 = _mm256_add_epi32(
                a23, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + 2)), k));
        }
        return round_pack(_mm256_castsi256_si128(a01), _mm256_extracti128_si256(a01, 1),
                          _mm256_castsi256_si128(a23), _mm256_extracti128_si256(a23, 1));
    }
    __attribute__((target("avx2"))) static void taps8(const __m128i* const* at, std::int64_t x,
                                                      const __m128i* kp, std::int64_t P, std::uint32_t* d) {
        __m256i a01 = _mm256_set1_epi32(int(FIX_HALF)), a23 = a01, a45 = a01, a67 = a01;
        auto add = [&](const __m128i* pairs, __m128i kj) __attribute__((target("avx2"))) {
            const __m256i k = _mm256_broadcastsi128_si256(kj);
            const __m256i* p = reinterpret_cast<const __m256i*>(pairs);
            a01 = _mm256_add_epi32(a01, _mm256_madd_epi16(_mm256_loadu_si256(p), k));
            a23 = _mm256_add_epi32(a23, _mm256_madd_epi16(_mm256_loadu_si256(p + 1), k));
            a45 = _mm256_add_epi32(a45, _mm256_madd_epi16(_mm256_loadu_si256(p + 2), k));
            a67 = _mm256_add_epi32(a67, _mm256_madd_epi16(_mm256_loadu_si256(p + 3), k));
        };
        std::int64_t j = 0;
        for (; j + 2 <= P; j += 2) { // two tap pairs a step
            add(at[j] + x, kp[j]);
            add(at[j + 1] + x, kp[j + 1]);
        }
        if (j < P) add(at[j] + x, kp[j]);
        // Packing works within 128-bit halves: pixels come out as 0 2 4 6
        // 1 3 5 7 and one permutation puts them in order.
        const __m256i w0 = _mm256_packs_epi32(_mm256_srli_epi32(a01, 16), _mm256_srli_epi32(a23, 16));
        const __m256i w1 = _mm256_packs_epi32(_mm256_srli_epi32(a45, 16), _mm256_srli_epi32(a67, 16));
        const __m256i b = _mm256_packus_epi16(w0, w1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
};

// Columns of a stretch of the horizontal pass, and the pair vectors a
// vertical stripe may keep (a ring of 2R + 1 rows of them).
constexpr std::int64_t H_STRETCH = 256;
constexpr std::int64_t PAIR_SLOTS = 4096;
// Room past the stretch for the padded tap and whole steps of four.
constexpr std::int64_t H_SLACK = 8;

template <class Taps>
inline void gauss_pass_vec(const std::uint32_t* src, std::uint32_t* dst, std::int64_t width,
                           std::int64_t height, std::int64_t R, const std::int64_t* k, bool vertical) {
    const std::int64_t T = 2 * R + 1, P = (T + 1) / 2; // tap pairs, the last padded with 0
    __m128i kp[GAUSS_RADIUS_MAX + 1];
    for (std::int64_t j = 0; j < P; ++j) {
        std::uint32_t lo = std::uint32_t(k[2 * j]), hi = 2 * j + 1 < T ? std::uint32_t(k[2 * j + 1]) : 0;
        kp[j] = _mm_set1_epi32(int(lo | hi << 16));
    }
    if (!vertical) {
        // Per stretch of n outputs from x0: the pixels x0 - R .. x0 + n + R
        // (and slack) with indices clamped into the row, then the pair
        // vectors of each pixel and its right neighbour; output x reads
        // pairs x - R + 2j for j < P.
        alignas(16) std::uint32_t row[H_STRETCH + 2 * GAUSS_RADIUS_MAX + H_SLACK];
        alignas(16) __m128i pairs[H_STRETCH + 2 * GAUSS_RADIUS_MAX + H_SLACK];
        alignas(16) std::uint32_t tail[4];
        for (std::int64_t y = 0; y < height; ++y) {
            const std::uint32_t* s = src + y * width;
            std::uint32_t* d = dst + y * width;
            for (std::int64_t x0 = 0; x0 < width; x0 += H_STRETCH) {
                const std::int64_t n = width - x0 < H_STRETCH ? width - x0 : H_STRETCH;
                const std::int64_t n4 = (n + 3) & ~std::int64_t(3);
                const std::int64_t m = n4 + 2 * R; // pair vectors in use
                const std::int64_t first = x0 - R;
                // Clamped copies at the ends, a plain copy between.
                std::int64_t i = 0;
                for (; i < m + 4 && first + i < 0; ++i)
                    row[i] = s[0];
                const std::int64_t inside = width - (first + i); // pixels left in the row from here
                const std::int64_t copy = inside < m + 4 - i ? inside : m + 4 - i;
                if (copy > 0) {
                    std::memcpy(row + i, s + first + i, std::size_t(copy) * 4);
                    i += copy;
                }
                for (; i < m + 4; ++i)
                    row[i] = s[width - 1];
                for (std::int64_t t = 0; t < m; t += 4)
                    Taps::pairs4(row + t, row + t + 1, pairs + t);
                const __m128i* at[GAUSS_RADIUS_MAX + 1];
                for (std::int64_t j = 0; j < P; ++j)
                    at[j] = pairs + 2 * j;
                std::int64_t x = 0;
                for (; x + 8 <= n; x += 8)
                    Taps::taps8(at, x, kp, P, d + x0 + x);
                for (; x + 4 <= n; x += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x0 + x), Taps::taps4(at, x, kp, P));
                if (x < n) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(tail), Taps::taps4(at, x, kp, P));
                    std::memcpy(d + x0 + x, tail, std::size_t(n - x) * 4);
                }
            }
        }
        return;
    }
    // Vertical: stripes of columns, each run down the image with a ring of
    // the pair vectors of rows (r, r + 1), r from y - R to y + R, indices
    // clamped into the image; each new output row unpacks one new pair row.
    const std::int64_t ring = T;
    std::int64_t S = (PAIR_SLOTS / ring) & ~std::int64_t(3);
    if (S > H_STRETCH) S = H_STRETCH;
    const std::int64_t vec_end = width & ~std::int64_t(3);
    alignas(16) __m128i slots[PAIR_SLOTS];
    const __m128i* at[GAUSS_RADIUS_MAX + 1];
    for (std::int64_t x0 = 0; x0 < vec_end; x0 += S) {
        const std::int64_t n = vec_end - x0 < S ? vec_end - x0 : S;
        auto fill = [&](std::int64_t r) {
            __m128i* out = slots + ((r + R) % ring) * S;
            const std::uint32_t* a = src + clamp_index(r, height) * width + x0;
            const std::uint32_t* b = src + clamp_index(r + 1, height) * width + x0;
            for (std::int64_t x = 0; x < n; x += 4)
                Taps::pairs4(a + x, b + x, out + x);
        };
        for (std::int64_t r = -R; r < R; ++r)
            fill(r);
        for (std::int64_t y = 0; y < height; ++y) {
            fill(y + R);
            for (std::int64_t j = 0; j < P; ++j)
                at[j] = slots + ((y + 2 * j) % ring) * S; // pair row y - R + 2j
            std::uint32_t* d = dst + y * width + x0;
            std::int64_t x = 0;
            for (; x + 8 <= n; x += 8)
                Taps::taps8(at, x, kp, P, d + x);
            for (; x < n; x += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Taps::taps4(at, x, kp, P));
        }
    }
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = vec_end; x < width; ++x)
            dst[y * width + x] = gauss_one(src, width, height, x, y, R, k, true);
}

void gauss_pass_sse2(const std::uint32_t* src, std::uint32_t* dst, std::int64_t width, std::int64_t height,
                     std::int64_t R, const std::int64_t* k, bool vertical) {
    gauss_pass_vec<Narrow>(src, dst, width, height, R, k, vertical);
}

// Everything inlined into one AVX2 function, the tap loop included.
__attribute__((target("avx2"), flatten)) void gauss_pass_avx2(const std::uint32_t* src, std::uint32_t* dst,
                                                              std::int64_t width, std::int64_t height,
                                                              std::int64_t R, const std::int64_t* k,
                                                              bool vertical) {
    gauss_pass_vec<Wide>(src, dst, width, height, R, k, vertical);
}

} // namespace

void bytebuf_clear(ByteBuf* b) {
    b->ptr = nullptr;
    b->cap = 0;
}

bool bytebuf_reserve(ByteBuf* b, std::uint64_t bytes) {
    if (b->ptr && b->cap >= bytes) return true;
    bytebuf_free(b);
    if (bytes == 0) return true;
    b->ptr = static_cast<std::uint8_t*>(rt::mem_alloc(bytes));
    if (!b->ptr) return false;
    b->cap = bytes;
    return true;
}

void bytebuf_free(ByteBuf* b) {
    if (b->ptr) rt::mem_free(b->ptr, b->cap);
    bytebuf_clear(b);
}

std::uint32_t lanes_div(std::uint64_t lanes, std::uint64_t inverse) {
    return div_lanes(lanes, inverse);
}

double sqrt_approx(double x) {
    if (!(x > 0.0)) return 0.0;
    if (x > DBL_MAX) return x; // quartering infinity never ends
    double g = x;
    if (x > 1.0) {
        double m = x, s = 1.0;
        while (m > 4.0) {
            m /= 4.0;
            s *= 2.0;
        }
        g = s * (0.5 + 0.5 * m);
    }
    for (int i = 0; i < 3; ++i)
        g = (g + x / g) / 2.0;
    return g;
}

double exp_neg(double x) {
    if (!(x > 0.0)) return 1.0;
    int n = 0;
    while (x > 0.5 && n < MAX_HALVINGS) {
        x /= 2.0;
        ++n;
    }
    double r = 1.0 - x + x * x / 2.0 - x * x * x / 6.0 + x * x * x * x / 24.0 - x * x * x * x * x / 120.0;
    for (int i = 0; i < n; ++i)
        r *= r;
    return r;
}

namespace {

// One row of the horizontal pass with a running sum of lane words. Edges,
// where the window reaches past either end, are clamped; the middle runs
// without index tests.
void box_row(const std::uint32_t* s, std::uint32_t* d, std::int64_t width, std::int64_t r,
             std::uint64_t inv) {
    const std::int64_t last = width - 1;
    std::uint64_t sum = lanes_unpack(s[0]) * std::uint64_t(r + 1);
    for (std::int64_t i = 1; i <= r; ++i)
        sum += lanes_unpack(s[i < last ? i : last]);
    auto clamped = [&](std::int64_t x) {
        d[x] = div_lanes(sum, inv);
        sum += lanes_unpack(s[x + r + 1 < last ? x + r + 1 : last]);
        sum -= lanes_unpack(s[x - r > 0 ? x - r : 0]);
    };
    const std::int64_t a = r < width ? r : width;
    std::int64_t b = width - r - 1; // the middle ends where x + r + 1 reaches the end
    if (b < a) b = a;
    std::int64_t x = 0;
    for (; x < a; ++x)
        clamped(x);
    for (; x < b; ++x) {
        d[x] = div_lanes(sum, inv);
        sum += lanes_unpack(s[x + r + 1]);
        sum -= lanes_unpack(s[x - r]);
    }
    for (; x < width; ++x)
        clamped(x);
}

// The same sums in the 16-bit lanes of one vector, two rows side by side
// (every x86-64 processor has these instructions). A window holds at most
// 121 bytes of 255, so a lane never passes 65535, and with the reciprocal
// below 65536 the rounded quotient (lane * inv + 0x8000) >> 16 is the high
// half of the product plus bit 15 of its low half: the same bytes exactly.
inline __m128i pair_px(std::uint32_t a, std::uint32_t b) {
    __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)));
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
inline __m128i div_vec(__m128i sum, __m128i vinv) {
    __m128i hi = _mm_mulhi_epu16(sum, vinv);
    __m128i lo = _mm_mullo_epi16(sum, vinv);
    return _mm_add_epi16(hi, _mm_srli_epi16(lo, 15));
}

void box_rows2(const std::uint32_t* sa, const std::uint32_t* sb, std::uint32_t* da, std::uint32_t* db,
               std::int64_t width, std::int64_t r, std::uint64_t inv) {
    const std::int64_t last = width - 1;
    const __m128i vinv = _mm_set1_epi16(short(inv));
    __m128i sum = _mm_mullo_epi16(pair_px(sa[0], sb[0]), _mm_set1_epi16(short(r + 1)));
    for (std::int64_t i = 1; i <= r; ++i) {
        std::int64_t k = i < last ? i : last;
        sum = _mm_add_epi16(sum, pair_px(sa[k], sb[k]));
    }
    auto out = [&](std::int64_t x) {
        __m128i q = _mm_packus_epi16(div_vec(sum, vinv), _mm_setzero_si128());
        da[x] = std::uint32_t(_mm_cvtsi128_si32(q));
        db[x] = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(q, 4)));
    };
    auto step = [&](std::int64_t add, std::int64_t sub) {
        sum = _mm_sub_epi16(_mm_add_epi16(sum, pair_px(sa[add], sb[add])), pair_px(sa[sub], sb[sub]));
    };
    const std::int64_t a = r < width ? r : width;
    std::int64_t b = width - r - 1;
    if (b < a) b = a;
    std::int64_t x = 0;
    for (; x < a; ++x) {
        out(x);
        step(x + r + 1 < last ? x + r + 1 : last, x - r > 0 ? x - r : 0);
    }
    // The middle four pixels at a time: one load per row for the pixels
    // that enter and one for those that leave, four quotients packed back
    // into a row each.
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= b; x += 4) {
        auto pairs = [&](std::int64_t at, __m128i p[4]) {
            __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sa + at));
            __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sb + at));
            __m128i lo = _mm_unpacklo_epi32(ra, rb), hi = _mm_unpackhi_epi32(ra, rb);
            p[0] = _mm_unpacklo_epi8(lo, zero);
            p[1] = _mm_unpackhi_epi8(lo, zero);
            p[2] = _mm_unpacklo_epi8(hi, zero);
            p[3] = _mm_unpackhi_epi8(hi, zero);
        };
        __m128i in[4], off[4], q[4];
        pairs(x + r + 1, in);
        pairs(x - r, off);
        for (int k = 0; k < 4; ++k) {
            q[k] = div_vec(sum, vinv);
            sum = _mm_sub_epi16(_mm_add_epi16(sum, in[k]), off[k]);
        }
        // Packed words come as a0 b0 a1 b1 and a2 b2 a3 b3.
        __m128i p01 = _mm_shuffle_epi32(_mm_packus_epi16(q[0], q[1]), _MM_SHUFFLE(3, 1, 2, 0));
        __m128i p23 = _mm_shuffle_epi32(_mm_packus_epi16(q[2], q[3]), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(da + x), _mm_unpacklo_epi64(p01, p23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(db + x), _mm_unpackhi_epi64(p01, p23));
    }
    for (; x < b; ++x) {
        out(x);
        step(x + r + 1, x - r);
    }
    for (; x < width; ++x) {
        out(x);
        step(last, x - r > 0 ? x - r : 0);
    }
}

} // namespace

void box2(const std::uint32_t* src, std::uint32_t* dst, std::int64_t width, std::int64_t height,
          std::int64_t radius) {
    if (width <= 0 || height <= 0) return;
    const std::int64_t r = clamp_radius(radius, BOX_RADIUS_MAX);
    if (r == 0) { // a window of one pixel: a copy
        if (src != dst) std::memmove(dst, src, std::size_t(width) * std::size_t(height) * 4);
        return;
    }
    const std::uint64_t inv = window_inverse(r);
    std::int64_t y = 0;
    for (; y + 1 < height; y += 2)
        box_rows2(src + y * width, src + (y + 1) * width, dst + y * width, dst + (y + 1) * width, width, r,
                  inv);
    for (; y < height; ++y)
        box_row(src + y * width, dst + y * width, width, r, inv);
}

void box2_vertical(const std::uint32_t* src, std::uint32_t* dst, std::uint64_t* sums, std::int64_t width,
                   std::int64_t height, std::int64_t radius) {
    if (width <= 0 || height <= 0) return;
    const std::int64_t r = clamp_radius(radius, BOX_RADIUS_MAX);
    const std::uint64_t inv = window_inverse(r);
    const std::int64_t last = height - 1;
    for (std::int64_t x = 0; x < width; ++x)
        sums[x] = lanes_unpack(src[x]) * std::uint64_t(r + 1);
    for (std::int64_t i = 1; i <= r; ++i) {
        const std::uint32_t* row = src + (i < last ? i : last) * width;
        for (std::int64_t x = 0; x < width; ++x)
            sums[x] += lanes_unpack(row[x]);
    }
    for (std::int64_t y = 0; y < height; ++y) {
        std::uint32_t* d = dst + y * width;
        const std::uint32_t* add = src + (y + r + 1 < last ? y + r + 1 : last) * width;
        const std::uint32_t* sub = src + (y - r > 0 ? y - r : 0) * width;
        std::int64_t x = 0;
        if (r > 0) {
            // Two columns per vector; the column sums keep their lane-word form.
            const __m128i vinv = _mm_set1_epi16(short(inv));
            const __m128i zero = _mm_setzero_si128();
            // Four columns a step: one load each for the rows entering and
            // leaving, one store of four quotients.
            for (; x + 3 < width; x += 4) {
                __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
                __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x + 2));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                                 _mm_packus_epi16(div_vec(s0, vinv), div_vec(s1, vinv)));
                __m128i ad = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + x));
                __m128i sb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + x));
                s0 = _mm_sub_epi16(_mm_add_epi16(s0, _mm_unpacklo_epi8(ad, zero)),
                                   _mm_unpacklo_epi8(sb, zero));
                s1 = _mm_sub_epi16(_mm_add_epi16(s1, _mm_unpackhi_epi8(ad, zero)),
                                   _mm_unpackhi_epi8(sb, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), s0);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + 2), s1);
            }
            for (; x + 1 < width; x += 2) {
                __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
                __m128i q = _mm_packus_epi16(div_vec(s, vinv), zero);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), q);
                __m128i ad =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + x)), zero);
                __m128i sb =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sub + x)), zero);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x),
                                 _mm_sub_epi16(_mm_add_epi16(s, ad), sb));
            }
        }
        for (; x < width; ++x) {
            std::uint64_t s = sums[x];
            d[x] = div_lanes(s, inv);
            sums[x] = s + lanes_unpack(add[x]) - lanes_unpack(sub[x]);
        }
    }
}

void box_blur3(std::uint32_t* a, std::uint32_t* b, std::uint64_t* sums, std::int64_t width,
               std::int64_t height, std::int64_t radius) {
    if (radius <= 0 || width <= 0 || height <= 0) return;
    std::int64_t r = radius > BOX_RADIUS_MAX ? BOX_RADIUS_MAX : radius;
    box2(a, b, width, height, r);
    box2(b, a, width, height, r);
    box2(a, b, width, height, r);
    box2_vertical(b, a, sums, width, height, r);
    box2_vertical(a, b, sums, width, height, r);
    box2_vertical(b, a, sums, width, height, r);
}

std::int64_t gauss_kernel(std::int64_t kernel[GAUSS_TAPS], double sigma) {
    double rr = REACH_SIGMAS * sigma + REACH_ROUND_UP;
    std::int64_t R = rr >= double(GAUSS_RADIUS_MAX) ? GAUSS_RADIUS_MAX : rr >= 1.0 ? std::int64_t(rr) : 1;
    double weight[GAUSS_TAPS];
    double S = 0.0;
    for (std::int64_t i = -R; i <= R; ++i) {
        weight[i + R] = exp_neg(double(i * i) / (2.0 * sigma * sigma));
        S += weight[i + R];
    }
    std::int64_t total = 0;
    for (std::int64_t i = 0; i <= 2 * R; ++i) {
        double t = weight[i] / S * double(FIX_ONE) + 0.5;
        kernel[i] = t >= 1.0 ? std::int64_t(t) : 0; // NaN (sigma NaN) counts as 0
        total += kernel[i];
    }
    kernel[R] += FIX_ONE - total;
    return R;
}

void gauss_pass(const std::uint32_t* src, std::uint32_t* dst, std::int64_t width, std::int64_t height,
                std::int64_t radius, const std::int64_t* kernel, bool vertical) {
    if (width <= 0 || height <= 0) return;
    const std::int64_t R = clamp_radius(radius, GAUSS_RADIUS_MAX);
    if (!kernel_in_range(kernel, R)) {
        gauss_pass_bytes(src, dst, width, height, R, kernel, vertical);
        return;
    }
    if (taps_fit_i16(kernel, R)) {
        if (avx2_in_use())
            gauss_pass_avx2(src, dst, width, height, R, kernel, vertical);
        else
            gauss_pass_sse2(src, dst, width, height, R, kernel, vertical);
        return;
    }
    // Two bytes per 64-bit word, each in a 32-bit half: the same sums as byte
    // by byte, two multiplications per tap instead of four.
    if (!vertical) {
        for (std::int64_t y = 0; y < height; ++y) {
            const std::uint32_t* s = src + y * width;
            std::uint32_t* d = dst + y * width;
            for (std::int64_t x = 0; x < width; ++x) {
                std::uint64_t even = 0, odd = 0;
                if (x >= R && x + R < width) {
                    const std::uint32_t* p = s + x - R;
                    for (std::int64_t i = 0; i <= 2 * R; ++i) {
                        std::uint64_t k = std::uint64_t(kernel[i]);
                        even += even_bytes(p[i]) * k;
                        odd += odd_bytes(p[i]) * k;
                    }
                } else {
                    for (std::int64_t i = -R; i <= R; ++i) {
                        std::uint32_t px = s[clamp_index(x + i, width)];
                        std::uint64_t k = std::uint64_t(kernel[i + R]);
                        even += even_bytes(px) * k;
                        odd += odd_bytes(px) * k;
                    }
                }
                d[x] = join_sums(even, odd);
            }
        }
        return;
    }
    // Vertical: whole rows at a time in column chunks, reading memory in order.
    constexpr std::int64_t CHUNK = 256;
    std::uint64_t even[CHUNK], odd[CHUNK];
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x0 = 0; x0 < width; x0 += CHUNK) {
            const std::int64_t n = width - x0 < CHUNK ? width - x0 : CHUNK;
            for (std::int64_t x = 0; x < n; ++x)
                even[x] = odd[x] = 0;
            for (std::int64_t i = -R; i <= R; ++i) {
                const std::uint32_t* row = src + clamp_index(y + i, height) * width + x0;
                const std::uint64_t k = std::uint64_t(kernel[i + R]);
                for (std::int64_t x = 0; x < n; ++x) {
                    even[x] += even_bytes(row[x]) * k;
                    odd[x] += odd_bytes(row[x]) * k;
                }
            }
            std::uint32_t* d = dst + y * width + x0;
            for (std::int64_t x = 0; x < n; ++x)
                d[x] = join_sums(even[x], odd[x]);
        }
    }
}

bool gauss_allow_avx2(bool allow) {
    g_state.avx2_allowed = allow;
    return avx2_in_use();
}

bool gauss_blur(std::uint32_t* image, std::int64_t width, std::int64_t height, double sigma) {
    if (!(sigma > 0.0) || width <= 0 || height <= 0) return true;
    std::size_t cells = 0, bytes = 0;
    if (!rt::mul_size(std::size_t(width), std::size_t(height), &cells) || !rt::mul_size(cells, 4, &bytes))
        return false;
    ByteBuf tmp;
    bytebuf_clear(&tmp);
    if (!bytebuf_reserve(&tmp, bytes)) return false;
    std::int64_t kernel[GAUSS_TAPS];
    std::int64_t R = gauss_kernel(kernel, sigma);
    auto* t = reinterpret_cast<std::uint32_t*>(tmp.ptr);
    gauss_pass(image, t, width, height, R, kernel, false);
    gauss_pass(t, image, width, height, R, kernel, true);
    bytebuf_free(&tmp);
    return true;
}

} // namespace effect

/*
 * Checks the blur arithmetic, scratch buffers, box passes and gaussian passes, the passes against
 * plain reference versions written here that must match bit for bit. The references do one byte of
 * one pixel at a time, clamp indices to the image so that edge pixels repeat, and round 16.16
 * products by adding 0x8000 before the shift. Noise images from fixed seeds feed both sides, so a
 * failure can be repeated. A hash over a large corpus then pins the gaussian results for the AVX2
 * and SSE2 forms alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/rt.h"
#include "zel/draw/effect.h"

namespace {

std::vector<std::uint32_t> noise(std::int64_t w, std::int64_t h, unsigned seed) {
    std::vector<std::uint32_t> v(std::size_t(w * h));
    std::mt19937 rng(seed);
    for (auto& p : v)
        p = rng();
    return v;
}

// The horizontal box pass written out per byte: the window of 2r + 1 pixels
// with indices clamped into the row, times the rounded 16.16 reciprocal.
std::vector<std::uint32_t> box_reference(const std::vector<std::uint32_t>& src, std::int64_t w,
                                         std::int64_t h, std::int64_t r) {
    std::vector<std::uint32_t> out(src.size());
    // Adding r, half the window rounded down, rounds the reciprocal to the nearest integer: r = 1
    // gives 65537 / 3 = 21845, r = 60 gives 65596 / 121 = 542. The code under test must use the
    // same rounding to match.
    const std::uint64_t inv = std::uint64_t((r + 65536) / (2 * r + 1));
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint32_t px = 0;
            for (int b = 0; b < 4; ++b) {
                std::uint64_t sum = 0;
                for (std::int64_t i = x - r; i <= x + r; ++i) {
                    // With w = 5, x = 0 and r = 3 the indices -3 to 3 read pixel 0 four times and
                    // pixels 1, 2 and 3 once.
                    std::int64_t k = i < 0 ? 0 : i >= w ? w - 1 : i;
                    sum += (src[std::size_t(y * w + k)] >> (8 * b)) & 0xFF;
                }
                px |= std::uint32_t(((sum * inv + 0x8000) >> 16) & 0xFF) << (8 * b);
            }
            out[std::size_t(y * w + x)] = px;
        }
    return out;
}

std::vector<std::uint32_t> transpose(const std::vector<std::uint32_t>& v, std::int64_t w, std::int64_t h) {
    std::vector<std::uint32_t> t(v.size());
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            t[std::size_t(x * h + y)] = v[std::size_t(y * w + x)];
    return t;
}

// One gaussian pass byte by byte, as plainly as it can be said.
std::vector<std::uint32_t> gauss_reference(const std::vector<std::uint32_t>& src, std::int64_t w,
                                           std::int64_t h, std::int64_t R, const std::int64_t* k,
                                           bool vertical) {
    std::vector<std::uint32_t> out(src.size());
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint32_t px = 0;
            for (int b = 0; b < 4; ++b) {
                __int128 sum = 0; // wide enough for any taps
                for (std::int64_t i = -R; i <= R; ++i) {
                    std::int64_t sx = vertical ? x : std::min(std::max(x + i, std::int64_t(0)), w - 1);
                    std::int64_t sy = vertical ? std::min(std::max(y + i, std::int64_t(0)), h - 1) : y;
                    sum += __int128((src[std::size_t(sy * w + sx)] >> (8 * b)) & 0xFF) * k[i + R];
                }
                // The mask keeps the low byte and does not clamp: a rounded result of 256 becomes
                // 0. Taps that are negative or sum to more than 65536 can reach this, and the
                // passes have to wrap the same way.
                px |= std::uint32_t(((sum + 0x8000) >> 16) & 0xFF) << (8 * b);
            }
            out[std::size_t(y * w + x)] = px;
        }
    return out;
}

TEST(BlurLanes, PackedArithmetic) {
    // Each byte gets a 16-bit lane, lowest byte lowest, which leaves room for sums and products
    // within one 64-bit word.
    EXPECT_EQ(0x0044003300220011ull, effect::lanes_unpack(0x44332211u));
    EXPECT_EQ(0x44332211u, effect::lanes_pack(0x0044003300220011ull));
    const std::uint64_t l = effect::lanes_unpack(0xFF80017Fu);
    EXPECT_EQ(l, effect::lanes_scale255(l, 255));
    EXPECT_EQ(0u, effect::lanes_scale255(l, 0));
    // Scaling rounds to nearest: 1 * 128 / 255 is 0.502 and gives 1, 127 * 128 / 255 is 63.7 and
    // gives 0x40.
    EXPECT_EQ(effect::lanes_unpack(0x80400140u), effect::lanes_scale255(l, 128));
    EXPECT_EQ(effect::lanes_unpack(0xFF80017Fu), effect::lanes_lerp256(0, l, 256));
    // The blend has weights up to 256 and cuts fractions off: 255 * 128 / 256 is 127.5 and gives
    // 0x7F, and a byte of 1 gives 0.
    EXPECT_EQ(effect::lanes_unpack(0x7F40003Fu), effect::lanes_lerp256(0, l, 128));
    // Division of sums: each lane (lane * inv + 0x8000) >> 16, none leaking.
    const std::uint64_t inv = (60 + 65536) / 121;
    // Sums of 121 bytes: 121 * 255 = 30855 still fits a lane, but its product with inv (542) is
    // 16723410 and does not, so the division must keep products out of neighbouring lanes.
    std::uint64_t sums = 121ull * 255 | (121ull * 255) << 16 | (121ull * 7) << 32 | (121ull * 200) << 48;
    EXPECT_EQ(0xC807FFFFu, effect::lanes_div(sums, inv));
    EXPECT_EQ(0x01020304u, effect::lanes_div(effect::lanes_unpack(0x01020304u), 65536));

    EXPECT_EQ(1.0, effect::exp_neg(0));
    EXPECT_EQ(1.0, effect::exp_neg(-4));
    // Both are short series meant for kernel weights: close, not exact.
    EXPECT_NEAR(std::exp(-3.7), effect::exp_neg(3.7), 2e-4 * std::exp(-3.7));
    EXPECT_NEAR(std::exp(-40.0), effect::exp_neg(40.0), 1e-3 * std::exp(-40.0));
    EXPECT_EQ(0.0, effect::sqrt_approx(0));
    EXPECT_EQ(0.0, effect::sqrt_approx(-9));
    EXPECT_NEAR(3.0, effect::sqrt_approx(9), 1e-9);
    EXPECT_NEAR(0.5, effect::sqrt_approx(0.25), 1e-3);
    EXPECT_NEAR(1000.0, effect::sqrt_approx(1e6), 1e-3);
    EXPECT_EQ(INFINITY, effect::sqrt_approx(INFINITY)); // returns at all
    EXPECT_EQ(0.0, effect::sqrt_approx(NAN));
}

TEST(BlurBuffers, ReserveKeepsOrReplaces) {
    effect::ByteBuf b;
    effect::bytebuf_clear(&b);
    ASSERT_TRUE(effect::bytebuf_reserve(&b, 100));
    b.ptr[5] = 42;
    std::uint8_t* first = b.ptr;
    ASSERT_TRUE(effect::bytebuf_reserve(&b, 50)); // smaller: same block and contents
    EXPECT_EQ(first, b.ptr);
    EXPECT_EQ(42, b.ptr[5]);
    EXPECT_EQ(100u, b.cap);
    // The next allocation fails. The buffer does not keep its old block then: after a false return
    // the contents are gone and ptr is null, and a later reserve starts afresh.
    rt::mem_fail_next(1);
    EXPECT_FALSE(effect::bytebuf_reserve(&b, 100000));
    EXPECT_EQ(nullptr, b.ptr);
    EXPECT_EQ(0u, b.cap);
    ASSERT_TRUE(effect::bytebuf_reserve(&b, 100000));
    EXPECT_EQ(100000u, b.cap);
    effect::bytebuf_free(&b);
    EXPECT_EQ(nullptr, b.ptr);
    std::uint8_t raw[8];
    effect::store_u64(raw, 0x0102030405060708ull);
    EXPECT_EQ(0x0102030405060708ull, effect::load_u64(raw));
    EXPECT_EQ(0x05060708u, effect::load_u32(raw));
    effect::store_u32(raw, 7);
    effect::store_u8(raw + 1, 9);
    EXPECT_EQ(9, effect::load_u8(raw + 1));
}

TEST(BlurBox, PassesMatchPlainWindows) {
    for (std::int64_t w : {1, 2, 5, 37, 130}) {
        // At r = 60 the window of 121 pixels is wider than every row but the last, so both its
        // ends are clamped at once.
        for (std::int64_t r : {0, 1, 3, 17, 60})
            for (std::int64_t h : {3, 9}) { // 9: the vertical pass's four- and two-column steps
                auto src = noise(w, h, unsigned(w * 100 + r));
                std::vector<std::uint32_t> dst(src.size());
                effect::box2(src.data(), dst.data(), w, h, r);
                ASSERT_EQ(box_reference(src, w, h, r), dst) << "w " << w << " h " << h << " r " << r;
                // The vertical pass is the horizontal one on the transposed image.
                auto tsrc = transpose(src, w, h);
                std::vector<std::uint32_t> vdst(src.size());
                std::vector<std::uint64_t> sums(static_cast<std::size_t>(h));
                effect::box2_vertical(tsrc.data(), vdst.data(), sums.data(), h, w, r);
                ASSERT_EQ(transpose(box_reference(src, w, h, r), w, h), vdst)
                    << "w " << w << " h " << h << " r " << r;
            }
    }
    // A one-pixel-wide image: every window is that pixel repeated.
    std::vector<std::uint32_t> one = {0x12345678u, 0x9ABCDEF0u}, out(2);
    effect::box2(one.data(), out.data(), 1, 2, 5);
    EXPECT_EQ(one, out);
}

TEST(BlurBox, UniformStaysUniformAndRadiusCaps) {
    const std::int64_t w = 23, h = 17;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(w));
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(w * h));
    for (std::uint32_t v : {0x00000000u, 0xFFFFFFFFu, 0x80FF0001u, 0x7F7F7F7Fu, 0x01FE02FDu}) {
        // Rounding must not drift over the passes. At r = 60 the factor 542 * 121 = 65582 is
        // slightly over 65536; for a byte of 255 that adds 255 * 46 = 11730, which with the 32768
        // for rounding stays below 65536, so 255 comes out again.
        for (std::int64_t r : {1, 2, 7, 30, 60, 100}) {
            std::vector<std::uint32_t> img(std::size_t(w * h), v);
            effect::box_blur3(img.data(), scratch.data(), sums.data(), w, h, r);
            for (std::uint32_t p : img)
                ASSERT_EQ(v, p) << std::hex << v << " r " << std::dec << r;
        }
    }
    auto a = noise(w, h, 5), b = a, untouched = a;
    effect::box_blur3(a.data(), scratch.data(), sums.data(), w, h, 100);
    effect::box_blur3(b.data(), scratch.data(), sums.data(), w, h, 60);
    EXPECT_EQ(b, a);
    // A radius of zero or less and an empty image are accepted and leave the pixels as they were.
    effect::box_blur3(untouched.data(), scratch.data(), sums.data(), w, h, 0);
    EXPECT_EQ(noise(w, h, 5), untouched);
    effect::box_blur3(untouched.data(), scratch.data(), sums.data(), w, h, -4);
    EXPECT_EQ(noise(w, h, 5), untouched);
    effect::box_blur3(untouched.data(), scratch.data(), sums.data(), 0, h, 3);
    EXPECT_EQ(noise(w, h, 5), untouched);
}

TEST(BlurGauss, KernelSumsAndRadius) {
    std::int64_t k[effect::GAUSS_TAPS];
    for (double sigma : {0.1, 0.5, 1.0, 2.7, 10.0, 21.3, 30.0, 500.0}) {
        std::int64_t R = effect::gauss_kernel(k, sigma);
        std::int64_t sum = 0;
        for (std::int64_t i = 0; i <= 2 * R; ++i) {
            EXPECT_GE(k[i], 0);
            sum += k[i];
        }
        // 65536 is 1.0 in 16.16, which keeps the brightness of a plain image.
        EXPECT_EQ(65536, sum) << sigma;
        for (std::int64_t i = 0; i < R; ++i)
            EXPECT_EQ(k[i], k[2 * R - i]); // symmetric
    }
    // 3 * 0.1 + 0.999 = 1.299 is cut to 1; for 30 the formula gives 90, which is capped at 64, so
    // k needs room for 129 taps.
    EXPECT_EQ(1, effect::gauss_kernel(k, 0.1));
    EXPECT_EQ(64, effect::gauss_kernel(k, 30));
    EXPECT_EQ(6, effect::gauss_kernel(k, 2)); // 3 * 2 + 0.999 truncated
}

TEST(BlurGauss, PassesMatchByteReferenceAndStayUniform) {
    std::int64_t k[effect::GAUSS_TAPS];
    for (double sigma : {0.6, 3.0, 25.0}) {
        std::int64_t R = effect::gauss_kernel(k, sigma);
        // At sigma 25 the reach is 64, so the window of 129 taps is wider than the first three
        // widths; 300 leaves a stretch in the middle where no index is clamped.
        for (std::int64_t w : {1, 9, 70, 300}) {
            const std::int64_t h = 11;
            auto src = noise(w, h, unsigned(w + R));
            std::vector<std::uint32_t> dst(src.size());
            for (bool vertical : {false, true}) {
                effect::gauss_pass(src.data(), dst.data(), w, h, R, k, vertical);
                ASSERT_EQ(gauss_reference(src, w, h, R, k, vertical), dst) << sigma << " " << w;
            }
        }
    }
    // Taps outside the range of the packed path still give the plain sums.
    std::int64_t odd[3] = {-1000, 70000, -3464};
    auto src = noise(20, 4, 3);
    std::vector<std::uint32_t> dst(src.size());
    effect::gauss_pass(src.data(), dst.data(), 20, 4, 1, odd, false);
    EXPECT_EQ(gauss_reference(src, 20, 4, 1, odd, false), dst);
    // Huge taps: the sums need more than 64 bits (the sanitizer build
    // stops on a signed overflow).
    std::int64_t huge[3] = {INT64_MAX, INT64_MIN + 1, INT64_MAX};
    for (bool vertical : {false, true}) {
        effect::gauss_pass(src.data(), dst.data(), 20, 4, 1, huge, vertical);
        EXPECT_EQ(gauss_reference(src, 20, 4, 1, huge, vertical), dst);
    }

    const std::int64_t w = 31, h = 12;
    for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x80FF0001u, 0x01020304u}) {
        for (double sigma : {0.3, 1.5, 8.0, 40.0}) {
            std::vector<std::uint32_t> img(std::size_t(w * h), v);
            ASSERT_TRUE(effect::gauss_blur(img.data(), w, h, sigma));
            for (std::uint32_t p : img)
                ASSERT_EQ(v, p) << std::hex << v;
        }
    }
    auto img = noise(w, h, 8), keep = img;
    EXPECT_TRUE(effect::gauss_blur(img.data(), w, h, 0));
    EXPECT_EQ(keep, img);
    // The failure must come before the image is touched: the call returns false with the pixels
    // intact, and the same call then succeeds once memory is there.
    rt::mem_fail_next(1);
    EXPECT_FALSE(effect::gauss_blur(img.data(), w, h, 2));
    EXPECT_EQ(keep, img);
    EXPECT_TRUE(effect::gauss_blur(img.data(), w, h, 2));
    EXPECT_NE(keep, img);
}

// Byte identity of the gaussian passes over a large random corpus: sizes
// from one pixel up past the vector stretches, sigmas 0.3 to 25 (taps both
// inside and beyond 16 bits, reaches cut at the cap), uneven taps, images
// of noise, opaque, sparse and plain pixels, each pass alone and the whole
// blur. The hash is the one the plain code gave; speed work on the blur
// must leave it as it is. DRAW_HASH_PRINT=1 prints it.
std::uint64_t gauss_corpus_hash() {
    // The order of the draws is part of the expected hash: one more, one fewer or two swapped
    // change the images after it.
    std::mt19937 rng(41001);
    std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a 64
    auto fold = [&](const std::vector<std::uint32_t>& v) {
        for (std::uint32_t p : v)
            for (int b = 0; b < 4; ++b) {
                // Shifts take the bytes from low to high, so the hash does not depend on the
                // machine's byte order.
                hash ^= (p >> (8 * b)) & 0xFF;
                hash *= 0x100000001b3ull;
            }
    };
    std::int64_t k[effect::GAUSS_TAPS];
    for (int i = 0; i < 700; ++i) {
        const std::uint32_t shape = rng() % 8;
        // Of eight shapes one is very narrow, two are 200 to 599 wide and kept low, and the rest
        // are up to 80 by 70.
        const std::int64_t w = shape == 0 ? 1 + rng() % 4 : shape < 3 ? 200 + rng() % 400 : 1 + rng() % 80;
        const std::int64_t h = shape == 1 ? 1 + rng() % 4 : shape == 2 ? 1 + rng() % 12 : 1 + rng() % 70;
        std::vector<std::uint32_t> src(std::size_t(w * h));
        const std::uint32_t kind = rng() % 4, plain = rng();
        for (auto& p : src) {
            // Drawn even for plain images, so each kind uses up the same number of draws.
            const std::uint32_t v = rng();
            p = kind == 0 ? v : kind == 1 ? v | 0xFF000000u : kind == 2 ? (v % 3 == 0 ? v : 0) : plain;
        }
        // Built from the raw generator word, whose value the standard fixes; the output of
        // std::uniform_real_distribution may differ between libraries, and with it the hash.
        double sigma = 0.3 + 11.7 * (double(rng()) / 4294967296.0);
        if (rng() % 16 == 0) sigma = 25.0;
        std::int64_t R = effect::gauss_kernel(k, sigma);
        if (rng() % 6 == 0) { // uneven taps, each within 16 bits or not
            R = 1 + std::int64_t(rng() % 20);
            // 65536 / (2R + 1) keeps the sum of the taps within 65536: R = 1 gives 21845 and at
            // most 65535. With 32767 the sum may go beyond, and results may wrap past a byte.
            const std::uint32_t top = rng() % 2 ? 32767 : 65536 / std::uint32_t(2 * R + 1);
            for (std::int64_t j = 0; j <= 2 * R; ++j)
                k[j] = std::int64_t(rng() % (top + 1));
        }
        std::vector<std::uint32_t> dst(src.size());
        for (bool vertical : {false, true}) {
            effect::gauss_pass(src.data(), dst.data(), w, h, R, k, vertical);
            fold(dst);
        }
        // The whole blur works in place and takes sigma, not taps, so the uneven taps do not reach
        // it.
        if (i % 2 == 0) {
            EXPECT_TRUE(effect::gauss_blur(src.data(), w, h, sigma));
            fold(src);
        }
    }
    return hash;
}

// Both forms of the passes where the processor has AVX2, the SSE2 one alone
// where not.
TEST(BlurGauss, HashOverRandomCorpus) {
    for (bool wide : {true, false}) {
        const bool used = effect::gauss_allow_avx2(wide);
        const std::uint64_t hash = gauss_corpus_hash();
        const char* print = std::getenv("DRAW_HASH_PRINT");
        if (print && *print == '1')
            std::printf("gauss%s 0x%016llxull\n", used ? " avx2" : "", (unsigned long long)hash);
        EXPECT_EQ(hash, 0x95ffc7058d45007bull) << used;
    }
    // The switch outlives the test, so it is set back for those that follow.
    effect::gauss_allow_avx2(true);
}

} // namespace

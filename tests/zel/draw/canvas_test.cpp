/*
 * Checks the software canvas by drawing into small buffers and comparing bytes. Expected values
 * come from hand-worked numbers, from a rounding or blend formula, or from a second canvas on
 * which the same shape is drawn by a slower path. Where two canvases are compared, they start from
 * the same ground and clip, take a fast path and a per-pixel one, and must then match byte for
 * byte. Random input comes from fixed seeds, so a failing round can be repeated. The remaining
 * tests cover the clip stack and its masks, an attached GPU renderer, and refused sizes or
 * allocations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "host/gles_record.h"
#include "runtime/rt.h"
#include "zel/draw/canvas.h"
#include "zel/draw/gpu.h"
#include "zel/draw/raster.h"

namespace {

struct Px {
    int r, g, b, a;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// Lets a failed EXPECT_EQ print the four channels as numbers.
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Reads the stored bytes as they are, in the order r, g, b, a and premultiplied. There is no
// bounds check, so x and y must lie inside the canvas.
Px get(const canvas::Canvas* c, int x, int y) {
    const std::uint8_t* p = canvas::pixels(c) + (y * canvas::width(c) + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}
// Writes the bytes directly, past clip, mask and blend mode. A pixel with alpha below 255 must be
// given already premultiplied.
void put(canvas::Canvas* c, int x, int y, Px v) {
    std::uint8_t* p = canvas::pixels(c) + (y * canvas::width(c) + x) * 4;
    p[0] = std::uint8_t(v.r), p[1] = std::uint8_t(v.g), p[2] = std::uint8_t(v.b), p[3] = std::uint8_t(v.a);
}

// Owns a canvas for the length of a scope. The record is cleared before init, and the check is an
// EXPECT because a fatal assertion cannot return from a constructor.
struct Cv {
    canvas::Canvas c;
    Cv(int w, int h) {
        canvas::clear_record(&c);
        EXPECT_TRUE(canvas::init(&c, w, h));
    }
    ~Cv() { canvas::free(&c); }
    void fill_all(Px v) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                put(&c, x, y, v);
    }
};

TEST(Canvas, WorkedBlends) {
    Cv k(4, 1);
    k.fill_all({255, 255, 255, 255});
    // Alpha 0x80 is 128, so green and blue keep 255 * 127 / 255 = 127 of the white, while red
    // stays at 255.
    canvas::plot(&k.c, 0, 0, 0x80FF0000u, 1.0);
    EXPECT_EQ((Px{255, 127, 127, 255}), get(&k.c, 0, 0));
    // Coverage scales the alpha: 128 / 255 * 0.5 is about 0.251, which leaves 255 * 0.749 = 191 in
    // green and blue.
    canvas::plot(&k.c, 1, 0, 0x80FF0000u, 0.5);
    EXPECT_EQ((Px{255, 191, 191, 255}), get(&k.c, 1, 0));
    // A colour with alpha 0 must leave the pixel alone at whole coverage and at partial coverage.
    canvas::plot(&k.c, 2, 0, 0x00123456u, 1.0);
    canvas::plot(&k.c, 2, 0, 0x00123456u, 0.5);
    EXPECT_EQ((Px{255, 255, 255, 255}), get(&k.c, 2, 0));

    k.fill_all({128, 128, 128, 255});
    canvas::set_blend_mode(&k.c, canvas::BLEND_MULTIPLY);
    // Multiplying by red gives 128 in red and 0 in green and blue. At half coverage these mix with
    // the old 128 to 128 and 64.
    canvas::plot(&k.c, 0, 0, 0xFFFF0000u, 0.5);
    EXPECT_EQ((Px{128, 64, 64, 255}), get(&k.c, 0, 0));
    // Over a fully transparent pixel the mode has no effect.
    put(&k.c, 1, 0, {0, 0, 0, 0});
    // The source simply lands premultiplied by 0.5: 0x20, 0x40 and 0x60 become 16, 32 and 48, and
    // alpha 127.5 rounds up to 128.
    canvas::plot(&k.c, 1, 0, 0xFF204060u, 0.5);
    EXPECT_EQ((Px{16, 32, 48, 128}), get(&k.c, 1, 0));
}

// The integer over against its rounding formula for every source byte,
// destination byte and alpha; lanes must not leak into each other.
TEST(Canvas, IntegerOverMatchesRoundingForEveryTriple) {
    std::uint8_t px[4];
    for (int a = 0; a < 256; ++a)
        for (int s = 0; s < 256; ++s) {
            // The three channels carry different values, and so do the destination bytes below, so
            // a carry from one lane into its neighbour changes a result. Each mapping is
            // one-to-one over the 256 bytes, so every channel still meets all its combinations.
            std::uint32_t colour = std::uint32_t(a) << 24 | std::uint32_t(s) << 16 |
                                   std::uint32_t(255 - s) << 8 | std::uint32_t(s ^ 0x5A);
            const int src[3] = {s, 255 - s, s ^ 0x5A};
            for (int d = 0; d < 256; ++d) {
                const int dst[4] = {d, 255 - d, d ^ 0xA5, (d * 7) & 255};
                for (int i = 0; i < 4; ++i)
                    px[i] = std::uint8_t(dst[i]);
                canvas::over_int(px, colour);
                for (int i = 0; i < 3; ++i) {
                    // This is n / 255 rounded to nearest in integers: n = 127 gives 509 / 510 = 0
                    // and n = 128 gives 511 / 510 = 1. Since 255 is odd, no n falls exactly
                    // halfway.
                    int want = (2 * (src[i] * a + dst[i] * (255 - a)) + 255) / 510;
                    if (px[i] != want) FAIL() << "a=" << a << " s=" << src[i] << " d=" << dst[i];
                }
                // Alpha blends as if the source byte were 255, so an opaque destination stays
                // opaque whatever the source alpha.
                int want_a = (2 * (255 * a + dst[3] * (255 - a)) + 255) / 510;
                if (px[3] != want_a) FAIL() << "alpha a=" << a << " d=" << dst[3];
            }
        }
}

// Four 16-bit lanes share one 64-bit word. The largest product, 255 * 255 = 65025, still fits a
// lane, but leaves little headroom for the rounding step.
TEST(Canvas, LaneDivisionRoundsEachLane) {
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<std::uint64_t> u(0, 255 * 255);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t lanes[4], v = 0;
        for (int k = 0; k < 4; ++k) {
            // The first four rounds put the largest product in one lane and 65024 (0xFE00) in the
            // others, the case where a carry would most easily cross over. Later rounds are
            // random.
            lanes[k] = i < 4 ? (k == i ? 255 * 255 : 0xFF00 & (255 * 255)) : u(rng);
            v |= lanes[k] << (16 * k);
        }
        std::uint64_t r = canvas::div255_lanes(v);
        for (int k = 0; k < 4; ++k) {
            std::uint64_t want = (2 * lanes[k] + 255) / 510;
            ASSERT_EQ(want, (r >> (16 * k)) & 0xFFFF) << lanes[k];
        }
    }
}

// The blend function B(s, d) on plain, not premultiplied, values from 0 to 1. Overlay changes
// formula at d = 0.5: with s = 0.8, d = 0.25 gives 0.4 and d = 0.75 gives 0.9.
double blend_ref(int mode, double s, double d) {
    switch (mode) {
    case 1:
        return s * d;
    case 2:
        return 1 - (1 - s) * (1 - d);
    case 3:
        return d <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case 4:
        return std::min(s, d);
    case 5:
        return std::max(s, d);
    case 6:
        return std::fabs(s - d);
    case 7:
        return s + d - 2 * s * d;
    // Covers mode 0, the plain over, and also any number outside the listed modes.
    default:
        return s;
    }
}

// Each mode against the separable formula: premultiplied
// out = (1 - da)*S + (1 - a)*D + a*da*B(s, d/da).
TEST(Canvas, BlendModesMatchTheirFormulas) {
    std::mt19937_64 rng(9);
    std::uniform_int_distribution<int> b(0, 255);
    std::uniform_real_distribution<double> cov(0.01, 1.0);
    Cv k(1, 1);
    // Mode 8 is one past the eight defined ones. Through the default case of blend_ref it is
    // expected to draw as plain over.
    for (int mode = 0; mode < 9; ++mode) {
        canvas::set_blend_mode(&k.c, std::uint32_t(mode));
        for (int i = 0; i < 20000; ++i) {
            int da = b(rng);
            Px d = {b(rng) * da / 255, b(rng) * da / 255, b(rng) * da / 255, da};
            int sa = b(rng) | 1;
            int s[3] = {b(rng), b(rng), b(rng)};
            double f = i % 5 == 0 ? 1.0 : cov(rng);
            put(&k.c, 0, 0, d);
            std::uint32_t colour = std::uint32_t(sa) << 24 | std::uint32_t(s[0]) << 16 |
                                   std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]);
            canvas::plot(&k.c, 0, 0, colour, f);
            Px got = get(&k.c, 0, 0);
            double a = sa / 255.0 * f, dau = da / 255.0;
            const int dc[3] = {d.r, d.g, d.b};
            const int gc[3] = {got.r, got.g, got.b};
            for (int ch = 0; ch < 3; ++ch) {
                double su = s[ch] / 255.0, du = dc[ch] / 255.0;
                double B = dau > 0 ? blend_ref(mode, su, du / dau) : su;
                double want = (1 - dau) * su * a + (1 - a) * du + a * dau * B;
                // Half a step plus a sliver for floating-point error: the byte must be the exact
                // result correctly rounded, not merely close to it.
                ASSERT_NEAR(want * 255, gc[ch], 0.5 + 1e-6) << "mode " << mode << " ch " << ch;
            }
            // Resulting alpha follows the over formula in every mode; only the colour channels
            // depend on B.
            ASSERT_NEAR((a + dau * (1 - a)) * 255, got.a, 0.5 + 1e-6);
        }
    }
}

TEST(Canvas, FractionalRectangleCoverage) {
    Cv k(4, 3);
    canvas::fill_rect(&k.c, 0xFFFFFFFFu, 0.5, 0.5, 2.5, 1.5);
    const int want[3] = {64, 128, 64}; // 0.25, 0.5, 0.25 of 255, rounded
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(want[x], get(&k.c, x, y).a) << x << "," << y;
    // Column 3 starts past the right edge at 2.5 and row 2 past the bottom edge at 1.5, so neither
    // may be touched.
    EXPECT_EQ(0, get(&k.c, 3, 0).a);
    EXPECT_EQ(0, get(&k.c, 0, 2).a);

    Cv m(6, 5);
    canvas::fill_rect(&m.c, 0xFF102030u, 1, 1, 5, 4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            bool in = x >= 1 && x < 5 && y >= 1 && y < 4;
            std::uint32_t w;
            std::memcpy(&w, canvas::pixels(&m.c) + (y * 6 + x) * 4, 4);
            // The colour is written as ARGB but stored as the bytes r, g, b, a. Read back as a
            // little-endian word, 0xFF102030 therefore appears as 0xFF302010.
            EXPECT_EQ(in ? 0xFF302010u : 0u, w);
        }
}

// The rectangle fill's fast paths (opaque interior, repeated results)
// equal blending every pixel with its exact overlap.
TEST(Canvas, FillRectEqualsPerPixelBlend) {
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> u(-3, 23);
    for (int iter = 0; iter < 200; ++iter) {
        // The added 3 cancels the lower bound of u, so width and height are not negative, while
        // the rectangle may start or end outside the canvas.
        double x0 = u(rng), y0 = u(rng), x1 = x0 + u(rng) + 3, y1 = y0 + u(rng) + 3;
        // Every third round has whole-number left and right edges, so the interior reaches right
        // up to the sides without partly covered columns.
        if (iter % 3 == 0) x0 = std::floor(x0), x1 = std::floor(x1);
        std::uint32_t colour = iter % 2 ? 0xFF4080C0u : 0x7020A060u;
        Cv a(20, 16), b(20, 16);
        a.fill_all({90, 80, 70, 255});
        b.fill_all({90, 80, 70, 255});
        double c0 = std::fabs(u(rng)) / 4, c1 = 14 + std::fabs(u(rng)) / 4;
        canvas::push_clip(&a.c, c0, c0, c1, c1);
        canvas::push_clip(&b.c, c0, c0, c1, c1);
        canvas::fill_rect(&a.c, colour, x0, y0, x1, y1);
        // Clip and rectangle are intersected before the overlap is measured. Multiplying two
        // separate coverages would differ: a pixel cut at the same middle by both must get 0.5,
        // not 0.25.
        double X0 = std::max(x0, c0), Y0 = std::max(y0, c0), X1 = std::min(x1, c1), Y1 = std::min(y1, c1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                double f = canvas::overlap(x, x + 1, X0, X1) * canvas::overlap(y, y + 1, Y0, Y1);
                if (f > 0) canvas::blend_px_at(&b.c, x, y, colour, f);
            }
        ASSERT_EQ(0, std::memcmp(a.c.pixels, b.c.pixels, std::size_t(a.c.byte_size))) << iter;
    }
}

TEST(Canvas, ClipStack) {
    Cv k(8, 8);
    EXPECT_EQ(0.0, canvas::clip_x0(&k.c));
    EXPECT_EQ(8.0, canvas::clip_x1(&k.c));
    canvas::pop_clip(&k.c); // at the base: nothing
    EXPECT_EQ(0u, k.c.clip_top);
    // Entry 0 is the canvas itself, so 15 pushes fill the stack. The sixteenth is refused and
    // leaves clip_top at 15, which is why 15 pops, not 16, balance it.
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(canvas::push_clip(&k.c, 1, 1, 7, 7));
    EXPECT_FALSE(canvas::push_clip(&k.c, 1, 1, 7, 7));
    EXPECT_EQ(15u, k.c.clip_top);
    for (int i = 0; i < 15; ++i)
        canvas::pop_clip(&k.c);

    ASSERT_TRUE(canvas::push_clip(&k.c, 2, 2, 6, 6));
    // A pushed clip is intersected with the one below it. Nothing is left of 10..12 inside 2..6,
    // and both the fill and the single plot must then draw nothing.
    ASSERT_TRUE(canvas::push_clip(&k.c, 10, 10, 12, 12)); // outside: empty
    canvas::fill_rect(&k.c, 0xFFFFFFFFu, 0, 0, 8, 8);
    canvas::plot(&k.c, 3, 3, 0xFFFFFFFFu, 1.0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(0, get(&k.c, x, y).a);
    canvas::pop_clip(&k.c);
    // With the empty entry popped, 2..6 applies again. The range is half open: column 2 is drawn,
    // columns 1 and 6 are not.
    canvas::fill_rect(&k.c, 0xFFFFFFFFu, 0, 0, 8, 8);
    EXPECT_EQ(255, get(&k.c, 2, 2).a);
    EXPECT_EQ(0, get(&k.c, 1, 2).a);
    EXPECT_EQ(0, get(&k.c, 6, 5).a);

    // Unsigned positions: -1 and the width are outside.
    canvas::plot(&k.c, std::uint64_t(-1), 0, 0xFFFFFFFFu, 1.0);
    canvas::plot(&k.c, 8, 0, 0xFFFFFFFFu, 1.0);
    EXPECT_EQ(0, get(&k.c, 7, 0).a);
}

TEST(Canvas, MasksFollowTheClipStack) {
    Cv k(4, 4);
    // One byte per canvas pixel, row by row: 0 blocks the pixel, 255 lets it through and 128 acts
    // as a coverage of 128 / 255.
    std::vector<std::uint8_t> mask(16, 255);
    mask[0] = 0;
    mask[1] = 128;
    ASSERT_TRUE(canvas::set_clip_mask(&k.c, mask.data()));
    ASSERT_TRUE(canvas::push_clip(&k.c, 0, 0, 4, 2)); // copies the mask
    ASSERT_NE(nullptr, k.c.clip_mask[1]);
    canvas::fill_rect(&k.c, 0xFFFFFFFFu, 0, 0, 4, 4);
    EXPECT_EQ(0, get(&k.c, 0, 0).a);
    EXPECT_EQ(128, get(&k.c, 1, 0).a);
    EXPECT_EQ(255, get(&k.c, 2, 0).a);
    // This pixel has a mask byte of 255 but lies in row 2, below the pushed clip, so rectangle and
    // mask both have to let a pixel through.
    EXPECT_EQ(0, get(&k.c, 2, 2).a);
    EXPECT_NEAR(128 / 255.0, canvas::clip_coverage(&k.c, 1, 0), 1e-12);
    canvas::pop_clip(&k.c);
    EXPECT_EQ(nullptr, k.c.clip_mask[1]);

    // The compositor routes masked pixels through the plot path.
    std::vector<double> cov(16, 1.0);
    raster::Raster r;
    raster::clear_record(&r);
    // Wraps ready-made coverage, here 1.0 throughout, so that no outline has to be rasterised and
    // only the mask can change the result.
    raster::wrap_coverage(&r, cov.data(), 4, 4);
    Cv m(4, 4);
    ASSERT_TRUE(canvas::set_clip_mask(&m.c, mask.data()));
    canvas::fill_coverage(&m.c, &r, 0, 0, 0xFF00FF00u);
    EXPECT_EQ(0, get(&m.c, 0, 0).a);
    EXPECT_EQ(128, get(&m.c, 1, 0).a);
    EXPECT_EQ((Px{0, 255, 0, 255}), get(&m.c, 3, 3));

    // A failed copy leaves the pushed entry unmasked.
    rt::mem_fail_next(1);
    // The push itself still succeeds when the mask copy cannot be allocated, so callers must pop
    // it as usual.
    ASSERT_TRUE(canvas::push_clip(&m.c, 0, 0, 4, 4));
    EXPECT_EQ(nullptr, m.c.clip_mask[1]);
    rt::mem_fail_next(0);
}

// A band whose source row has more than 64 runs (and one with few runs)
// composites exactly as the unbanded raster, for fast and blended colours.
TEST(Canvas, BandedCompositeEqualsPlain) {
    const int W = 200, H = 14;
    // The size is asked for in bytes while the cells are doubles, hence the division here and the
    // multiplication in init.
    std::vector<double> cells_a(raster::bytes_needed(W, H) / 8), cells_b(cells_a.size());
    raster::Raster a, b;
    raster::clear_record(&a);
    raster::clear_record(&b);
    raster::init(&a, cells_a.data(), cells_a.size() * 8);
    raster::init(&b, cells_b.data(), cells_b.size() * 8);
    for (int bars : {70, 5}) {
        for (std::uint32_t colour : {0xFF3366CCu, 0x80FF8000u}) {
            for (raster::Raster* r : {&a, &b}) {
                ASSERT_TRUE(raster::begin(r, W, H, 0, 0));
                for (int i = 0; i < bars; ++i) {
                    // Bars start 2.713 apart and are at most about 1.06 wide, so they stay
                    // separate and each makes a run of its own. The seventieth ends near 190.3,
                    // inside the 200 columns.
                    double x0 = 2.0 + 2.7 * i + 0.013 * i, x1 = x0 + 0.3 + 0.011 * i;
                    raster::line(r, x0, 0.5, x1, 0.5);
                    raster::line(r, x1, 0.5, x1, 13.5);
                    raster::line(r, x1, 13.5, x0, 13.5);
                    raster::line(r, x0, 13.5, x0, 0.5);
                }
            }
            raster::finish(&a);
            // The bars reach from 0.5 to 13.5, so rows 1 to 12 hold identical coverage. Only such
            // rows may be declared a band; the half-covered rows 0 and 13 stay outside it.
            raster::finish_banded(&b, 2, 12);
            Cv pa(W + 3, H + 2), pb(W + 3, H + 2);
            pa.fill_all({10, 200, 30, 255});
            pb.fill_all({10, 200, 30, 255});
            ASSERT_TRUE(canvas::push_clip(&pa.c, 0.5, 0, W + 2.5, H + 2));
            ASSERT_TRUE(canvas::push_clip(&pb.c, 0.5, 0, W + 2.5, H + 2));
            canvas::fill_coverage(&pa.c, &a, 1, 1, colour);
            canvas::fill_coverage(&pb.c, &b, 1, 1, colour);
            ASSERT_EQ(0, std::memcmp(pa.c.pixels, pb.c.pixels, std::size_t(pa.c.byte_size))) << bars;
        }
    }
}

// Fill through the compositor equals plotting each covered pixel, under a
// fractional clip and at offsets that push the shape off every edge.
TEST(Canvas, CompositeEqualsPerPixelPlot) {
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> u(0, 1);
    const int W = 30, H = 20;
    std::vector<double> cells(raster::bytes_needed(W, H) / 8);
    raster::Raster r;
    raster::clear_record(&r);
    raster::init(&r, cells.data(), cells.size() * 8);
    for (int iter = 0; iter < 60; ++iter) {
        ASSERT_TRUE(raster::begin(&r, W, H, 0, 0));
        double pts[5][2];
        // Points range over -5..35 by -5..25, beyond the 30 by 20 raster on each side, so edges
        // that leave it are exercised too.
        for (auto& p : pts)
            p[0] = -5 + 40 * u(rng), p[1] = -5 + 30 * u(rng);
        // The modulo joins the last point to the first. The outline has to be closed, though it
        // may cross itself.
        for (int i = 0; i < 5; ++i)
            raster::line(&r, pts[i][0], pts[i][1], pts[(i + 1) % 5][0], pts[(i + 1) % 5][1]);
        raster::finish(&r);
        std::int64_t dx = std::int64_t(u(rng) * 30) - 15, dy = std::int64_t(u(rng) * 20) - 10;
        std::uint32_t colour = iter % 2 ? 0xFF336699u : 0x9060A0F0u;
        Cv a(W, H), b(W, H);
        // Destination alpha 200 rather than 255 makes an error in the alpha channel visible; the
        // colours stay below 200 to remain premultiplied.
        a.fill_all({50, 60, 70, 200});
        b.fill_all({50, 60, 70, 200});
        double c0 = 3 * u(rng), c1 = 20 + 10 * u(rng);
        canvas::push_clip(&a.c, c0, c0, c1, c1);
        canvas::push_clip(&b.c, c0, c0, c1, c1);
        canvas::fill_coverage(&a.c, &r, dx, dy, colour);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::int64_t tx = dx + x, ty = dy + y;
                double v = raster::coverage_at(&r, x, y);
                // The signs are tested before the cast, since plot takes unsigned positions. Those
                // beyond the right or bottom edge are left to plot to reject.
                if (v > 0 && tx >= 0 && ty >= 0)
                    canvas::plot(&b.c, std::uint64_t(tx), std::uint64_t(ty), colour, v);
            }
        ASSERT_EQ(0, std::memcmp(a.c.pixels, b.c.pixels, std::size_t(a.c.byte_size))) << iter;
    }
}

// Wide rows: finishing leaves each row's long stretch of one coverage
// unwritten and the compositor blends it as a run. Compositing straight
// after finishing equals plotting coverage read back pixel by pixel, under
// clips that cut the columns or not, and the next shape on the same cells
// equals one on fresh cells.
TEST(Canvas, WideRowsCompositeEqualsPerPixelPlot) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    const int W = 300, H = 40;
    // Two rasters get the same shape: a is composited straight after finishing, while b is only
    // read through coverage_at.
    std::vector<double> cells_a(raster::bytes_needed(W, H) / 8), cells_b(cells_a.size());
    raster::Raster a, b;
    raster::clear_record(&a);
    raster::clear_record(&b);
    raster::init(&a, cells_a.data(), cells_a.size() * 8);
    raster::init(&b, cells_b.data(), cells_b.size() * 8);
    for (int iter = 0; iter < 24; ++iter) {
        const double x0 = 1 + 3 * u(rng), y0 = 1 + 3 * u(rng), x1 = W - 1 - 3 * u(rng),
                     y1 = H - 1 - 3 * u(rng);
        // Handle length for a cubic that approximates a quarter circle of radius 8, here 4.4.
        const double k = 0.55 * 8;
        const bool banded = iter % 2 == 0;
        for (raster::Raster* r : {&a, &b}) {
            ASSERT_TRUE(raster::begin(r, W, H, 0, 0));
            // A rounded bar, and on odd rounds a notch cut from its top.
            raster::line(r, x0 + 8, y0, x1 - 8, y0);
            raster::cubic(r, x1 - 8, y0, x1 - 8 + k, y0, x1, y0 + 8 - k, x1, y0 + 8);
            raster::line(r, x1, y0 + 8, x1, y1 - 8);
            raster::cubic(r, x1, y1 - 8, x1, y1 - 8 + k, x1 - 8 + k, y1, x1 - 8, y1);
            raster::line(r, x1 - 8, y1, x0 + 8, y1);
            raster::cubic(r, x0 + 8, y1, x0 + 8 - k, y1, x0, y1 - 8 + k, x0, y1 - 8);
            raster::line(r, x0, y1 - 8, x0, y0 + 8);
            raster::cubic(r, x0, y0 + 8, x0, y0 + 8 - k, x0 + 8 - k, y0, x0 + 8, y0);
            if (!banded) {
                // The notch runs round the opposite way to the bar, so their windings cancel where
                // they overlap.
                raster::line(r, 100.3, y0 - 1, 140.7, y0 + 12.5);
                raster::line(r, 140.7, y0 + 12.5, 180.2, y0 - 1);
                raster::line(r, 180.2, y0 - 1, 100.3, y0 - 1);
            }
        }
        if (banded) {
            // With y0 at most 4 and y1 at least 36, the corners end by y = 12 and start again no
            // earlier than y = 28. Between them the rows are alike. The notch reaches down to y0 +
            // 12.5, into that range, so rounds that have it are finished without a band.
            raster::finish_banded(&a, 12, H - 12);
            raster::finish_banded(&b, 12, H - 12);
        } else {
            raster::finish(&a);
            raster::finish(&b);
        }
        std::int64_t dx = std::int64_t(u(rng) * 40) - 20, dy = std::int64_t(u(rng) * 20) - 10;
        std::uint32_t colour = iter % 4 < 2 ? 0xFF336699u : 0x9060A0F0u;
        Cv pa(W, H), pb(W, H);
        pa.fill_all({50, 60, 70, 200});
        pb.fill_all({50, 60, 70, 200});
        if (iter % 3 != 0) {
            // Of every three rounds one has no clip, one a clip over the full width that cuts only
            // rows, and one a clip that can cut columns in mid pixel.
            double c0 = iter % 3 == 1 ? 0.0 : 30.5 * u(rng), c1 = iter % 3 == 1 ? W : W - 40 * u(rng);
            canvas::push_clip(&pa.c, c0, 2.5, c1, H - 3);
            canvas::push_clip(&pb.c, c0, 2.5, c1, H - 3);
        }
        canvas::fill_coverage(&pa.c, &a, dx, dy, colour);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::int64_t tx = dx + x, ty = dy + y;
                double v = raster::coverage_at(&b, x, y);
                if (v > 0 && tx >= 0 && ty >= 0)
                    canvas::plot(&pb.c, std::uint64_t(tx), std::uint64_t(ty), colour, v);
            }
        ASSERT_EQ(0, std::memcmp(pa.c.pixels, pb.c.pixels, std::size_t(pa.c.byte_size))) << iter;
    }
    // The last shape of a was never read back: its unwritten stretches must
    // still be cleared correctly for the next one.
    for (raster::Raster* r : {&a, &b}) {
        ASSERT_TRUE(raster::begin(r, W, H, 0, 0));
        raster::line(r, 10.5, 3.25, 250.5, 20.75);
        raster::line(r, 250.5, 20.75, 30.5, 37.5);
        raster::line(r, 30.5, 37.5, 10.5, 3.25);
        raster::finish(r);
    }
    // Compared without tolerance: both rasters ran the same steps on the same triangle, so a
    // difference can only come from what the previous shape left in the cells.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(raster::coverage_at(&b, x, y), raster::coverage_at(&a, x, y)) << x << "," << y;
}

// Rows of coverage bytes read through a table blend each pixel as the row
// blender blends the bytes' coverages, on both lanes: opaque, translucent
// and clear colours, widths that leave every tail, stretches of zero bytes,
// whole, nearly whole and more than whole coverages, and a table whose 0
// draws.
TEST(Canvas, ByteRowsBlendAsTheirCoverages) {
    std::mt19937_64 rng(29);
    std::uniform_int_distribution<int> byte(0, 255);
    const int W = 64, H = 6;
    std::vector<double> table(256), row(W);
    std::vector<std::uint8_t> bytes(std::size_t(W) * H);
    for (bool wide : {false, true}) {
        // The return value tells which lane is really in use. If it is not the one asked for, the
        // round is skipped instead of testing the narrow lane twice.
        if (canvas::use_avx2(wide) != wide) continue; // no AVX2 here
        for (int iter = 0; iter < 60; ++iter) {
            for (int b = 0; b < 256; ++b)
                table[std::size_t(b)] = b / 255.0 * (1 + (iter % 3) * 0.001);
            // Every tenth round gives byte 0 a coverage of 0.3, so skipping stretches of zero
            // bytes is right only when the table maps 0 to nothing.
            table[0] = iter % 10 == 9 ? 0.3 : 0.0;
            table[255] = iter % 2 ? 0.9999995 : 1.0;
            // Many whole coverages and some just short of whole, above
            // one too: a translucent colour blends a whole one otherwise.
            const double whole[] = {1.0, 0.999999, 0.999998, 1.25};
            if (iter % 8 >= 4)
                for (int b = 160; b < 256; ++b)
                    table[std::size_t(b)] = whole[b % 4];
            for (std::uint8_t& v : bytes)
                v = byte(rng) < 140 ? 0 : std::uint8_t(byte(rng));
            const std::uint32_t colour = iter % 4 == 0   ? 0x90D02040u
                                         : iter % 4 == 1 ? 0x00FFFFFFu
                                                         : 0xFF3060D0u;
            // Widths run from 1 to 37 and starts from 0 to 4, so rows end at different remainders
            // and begin at different alignments, well within the 72 columns.
            const int n = 1 + iter % 37, x = iter % 5;
            Cv a(W + 8, H), b(W + 8, H);
            for (int y = 0; y < H; ++y)
                for (int k = 0; k < W + 8; ++k) {
                    const Px g{byte(rng), byte(rng), byte(rng), 255};
                    put(&a.c, k, y, g);
                    put(&b.c, k, y, g);
                }
            auto* pa = reinterpret_cast<std::uint32_t*>(canvas::pixels(&a.c)) + x;
            auto* pb = reinterpret_cast<std::uint32_t*>(canvas::pixels(&b.c)) + x;
            // The two strides differ in size and unit: 72 pixels per canvas row and 64 bytes per
            // coverage row.
            canvas::blend_byte_rows(&a.c, pa, W + 8, bytes.data(), W, std::uint64_t(n), H, colour,
                                    table.data());
            for (int y = 0; y < H; ++y) {
                for (int k = 0; k < n; ++k)
                    row[std::size_t(k)] = table[bytes[std::size_t(y * W + k)]];
                canvas::blend_row_whole(&b.c, pb + y * (W + 8), row.data(), std::uint64_t(n), colour);
            }
            // The whole canvas is compared, so a write past the n pixels of a row is caught as
            // well.
            ASSERT_EQ(0, std::memcmp(a.c.pixels, b.c.pixels, std::size_t(a.c.byte_size)))
                << "wide " << wide << " round " << iter;
        }
    }
    // The lane choice belongs to no single canvas, so the wide lane is asked for again before
    // later tests run.
    canvas::use_avx2(true);
}

TEST(Canvas, GpuRendererTakesOverTheWriters) {
    Cv k(4, 4);
    // A renderer over a GL table that only records its calls.
    gles_record::Recorder rec;
    gles_record::init(&rec);
    gpu::GpuRenderer* g = gpu::create(&rec.api, &k.c);
    ASSERT_NE(g, nullptr);
    // Attaching is what makes the canvas report g as its renderer. From then on plot, fill_rect
    // and fill_coverage leave the pixel memory untouched.
    gpu::attach_upload(g, &k.c, 0, 0, 0, 0);
    EXPECT_EQ(canvas::gpu_renderer(&k.c), g);
    std::vector<double> cov(16, 1.0);
    raster::Raster r;
    raster::clear_record(&r);
    raster::wrap_coverage(&r, cov.data(), 4, 4);
    canvas::plot(&k.c, 1, 1, 0xFFFFFFFFu, 1.0);
    canvas::fill_rect(&k.c, 0xFFFFFFFFu, 0, 0, 4, 4);
    canvas::fill_coverage(&k.c, &r, 0, 0, 0xFFFFFFFFu);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(0, get(&k.c, x, y).a);
    EXPECT_EQ(g->count, 0u); // the canvas's own writers hand nothing over
    // Destroyed while the canvas still exists, since this also takes the renderer off the canvas
    // record; k frees the canvas only at the end of the scope.
    gpu::destroy(g);
    EXPECT_EQ(canvas::gpu_renderer(&k.c), nullptr);
}

TEST(Canvas, InitRefusesBadSizes) {
    canvas::Canvas c;
    canvas::clear_record(&c);
    EXPECT_FALSE(canvas::init(&c, 0, 10));
    EXPECT_FALSE(canvas::init(&c, -5, 10));
    EXPECT_FALSE(canvas::init(&c, INT64_MAX / 2, 3)); // w*h*4 overflows
    EXPECT_FALSE(canvas::is_ok(&c));
    canvas::fill_rect(&c, 0xFFFFFFFFu, 0, 0, 1, 1); // a no-op, not a crash
    // A valid size must fail in the same way when its memory cannot be had. Resetting the count
    // afterwards keeps later allocations working.
    rt::mem_fail_next(1);
    EXPECT_FALSE(canvas::init(&c, 4, 4));
    rt::mem_fail_next(0);
    // Converting NaN or 1e300 to an integer is undefined in C++, so these helpers have to limit
    // the value before the cast. NaN ends at 0 and large values at the upper limit, here 255 or
    // 10.
    EXPECT_EQ(0u, canvas::unit_to_byte(std::nan("")));
    EXPECT_EQ(255u, canvas::unit_to_byte(7.0));
    EXPECT_EQ(0, canvas::floor_index(10, std::nan("")));
    EXPECT_EQ(10, canvas::ceil_index(10, 1e300));
}

} // namespace

/*
 * Checks a transform stack and the shapes, images, hit tests and text decoding that go with it. A
 * typical test takes a new stack, multiplies operations onto it, draws on a small surface, and
 * compares pixels or whole byte buffers with values worked out by hand or with a second drawing.
 * Image drawing is also held against reference_pixmap, a plain per-pixel form of the same inverse
 * mapping, so a change to the coverage or sampling arithmetic has to be made in both. Random
 * images use fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../../support/time_limit.h"
#include "../../support/utf8_cases.h"
#include "draw_fixture.h"
#include "runtime/rt.h"
#include "zel/draw/image.h"
#include "zel/draw/xform.h"

namespace {

using drawtest::Img;
using drawtest::Px;
using drawtest::Surface;

const Px RED{255, 0, 0, 255};
const Px NONE{0, 0, 0, 0};

xform::XformStack fresh() {
    xform::XformStack s;
    xform::stack_new(&s);
    return s;
}

// Alpha stays 255 so that premultiplied canvas pixels equal the image bytes, and so that a nonzero
// alpha on the canvas marks a drawn pixel.
Img opaque_noise(int w, int h, unsigned seed) {
    Img im(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.set(x, y, {int(rng() % 256), int(rng() % 256), int(rng() % 256), 255});
    return im;
}

Img solid(int w, int h, Px colour) {
    Img im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.set(x, y, colour);
    return im;
}

// Pixels are four bytes each, row by row: in an image 7 wide, pixel (2, 1) starts at byte (7 + 2)
// * 4 = 36.
Px image_px(const Img& im, int x, int y) {
    const std::uint8_t* q = &im.px[(std::size_t(y) * im.w + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

TEST(XformStack, OperationsMultiplyOntoTheTop) {
    xform::XformStack s = fresh();
    EXPECT_EQ(1, s.depth);
    // The centre (10, 10) must stay put, while a point one unit to its right moves to 10 + 2 * 1 =
    // 12.
    xform::scale_about(&s, 2, 2, 10, 10);
    geom::Affine m;
    xform::top(&m, &s);
    EXPECT_EQ(10.0, geom::affine_apply_x(&m, 10, 10));
    EXPECT_EQ(10.0, geom::affine_apply_y(&m, 10, 10));
    EXPECT_EQ(12.0, geom::affine_apply_x(&m, 11, 10));
    EXPECT_EQ(10.0, geom::affine_apply_y(&m, 11, 10));

    // Translate then rotate: the rotation applies first to local points.
    s = fresh();
    xform::translate(&s, 100, 0);
    // Local (1, 0) first turns to (0, 1), then moves to (100, 1). The other order would give (0,
    // 101).
    xform::rotate(&s, 90);
    xform::top(&m, &s);
    EXPECT_EQ(100.0, geom::affine_apply_x(&m, 1, 0));
    EXPECT_EQ(1.0, geom::affine_apply_y(&m, 1, 0));
    s = fresh();
    xform::rotate_about(&s, 180, 5, 5);
    xform::top(&m, &s);
    EXPECT_EQ(10.0, geom::affine_apply_x(&m, 0, 0));
    EXPECT_EQ(10.0, geom::affine_apply_y(&m, 0, 0));
}

TEST(XformShapes, RoundRectRadiusAndSquareCorners) {
    xform::XformStack s = fresh();
    Surface a(60, 40), b(60, 40);
    // A radius of 50 is cut to half the shorter side, 20 / 2 = 10, so it must draw the same bytes
    // as the second call.
    xform::fill_round_rect(&a.p, &s, 0xFFFF0000u, 5, 5, 40, 20, 50);
    xform::fill_round_rect(&b.p, &s, 0xFFFF0000u, 5, 5, 40, 20, 10);
    EXPECT_EQ(b.bytes(), a.bytes()); // a stadium
    EXPECT_EQ(NONE, a.get(5, 5));
    EXPECT_EQ(RED, a.get(25, 15));

    Surface c(60, 40), d(60, 40);
    // A negative radius counts as 0, which gives square corners. The box ends at 5 + 40 = 45 and 5
    // + 20 = 25, so (44, 24) is its last pixel.
    xform::fill_round_rect(&c.p, &s, 0xFFFF0000u, 5, 5, 40, 20, -3);
    xform::fill_round_rect(&d.p, &s, 0xFFFF0000u, 5, 5, 40, 20, 0);
    EXPECT_EQ(d.bytes(), c.bytes());
    EXPECT_EQ(RED, c.get(5, 5));
    EXPECT_EQ(RED, c.get(44, 24));
    EXPECT_EQ(NONE, c.get(45, 24));
    EXPECT_EQ(NONE, c.get(4, 5));

    // Either orientation of a quadrilateral fills.
    Surface e(20, 20), f(20, 20);
    xform::fill_quad(&e.p, 0xFF00FF00u, 2, 2, 12, 2, 12, 9, 2, 9);
    xform::fill_quad(&f.p, 0xFF00FF00u, 2, 2, 2, 9, 12, 9, 12, 2);
    EXPECT_EQ(f.bytes(), e.bytes());
    EXPECT_EQ((Px{0, 255, 0, 255}), e.get(11, 8));
}

TEST(XformShapes, HugeAndNonFiniteTransformsStayBounded) {
    Surface a(50, 30);
    xform::XformStack s = fresh();
    // The 2 x 2 box becomes about 2e12 pixels wide, with its rounded corners far off the canvas.
    // Work and memory must follow the canvas size, not the shape's, and every pixel must come out
    // red.
    xform::scale_about(&s, 1e12, 1e12, 0, 0);
    const std::uint64_t allocs = rt::mem_alloc_count();
    const double ms =
        testsupport::time_ms([&] { xform::fill_round_rect(&a.p, &s, 0xFFFF0000u, -1, -1, 2, 2, 0.5); });
    EXPECT_LT(ms, testsupport::HANG_GUARD_MS);
    EXPECT_LE(rt::mem_alloc_count() - allocs, 1u); // one mask of canvas size
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(RED, a.get(x, y)) << x << "," << y;

    Surface b(20, 20);
    auto before = b.bytes();
    xform::fill_quad(&b.p, 0xFFFF0000u, 1, 1, std::nan(""), 1, 10, 10, 1, 10);
    xform::fill_quad(&b.p, 0xFFFF0000u, 1, 1, INFINITY, 1, 10, 10, 1, 10);
    s = fresh();
    // The NaN now comes in through the matrix instead of a corner. Radius 2 and radius 0 are both
    // tried, as rounded and square boxes must each draw nothing.
    xform::translate(&s, std::nan(""), 0);
    xform::fill_round_rect(&b.p, &s, 0xFFFF0000u, 1, 1, 10, 10, 2);
    xform::fill_round_rect(&b.p, &s, 0xFFFF0000u, 1, 1, 10, 10, 0);
    // A shape wholly right of or below the canvas takes no mask at all.
    xform::fill_quad(&b.p, 0xFFFF0000u, 1e15, 1, 2e15, 1, 2e15, 5, 1e15, 5);
    EXPECT_EQ(before, b.bytes());
}

TEST(XformPixmap, IdentityEdgesAndOpacity) {
    Img im = solid(10, 10, RED);
    image::Pixmap p;
    image::pixmap_init(&p, im.px.data(), 10, 10, 0);
    xform::XformStack s = fresh();
    Surface a(16, 16);
    xform::draw_pixmap(&a.p, &s, &p, 0, 0, 10, 10, 1.0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(x < 10 && y < 10 ? RED : NONE, a.get(x, y)) << x << "," << y;

    Surface b(16, 16);
    // The image now spans x 0.5 to 10.5, so columns 0 and 10 are half covered and column 1 is
    // full. Half of 255 rounds to 128.
    xform::draw_pixmap(&b.p, &s, &p, 0.5, 0, 10, 10, 1.0);
    EXPECT_EQ((Px{128, 0, 0, 128}), b.get(0, 3)); // coverage 0.5, premultiplied
    EXPECT_EQ(RED, b.get(1, 3));
    EXPECT_EQ((Px{128, 0, 0, 128}), b.get(10, 3));

    Surface c(16, 16);
    // The tint replaces the image's red; only the image's alpha still counts, times the opacity
    // 0.5.
    xform::draw_pixmap_tinted(&c.p, &s, &p, 0xFF0000FFu, 0, 0, 10, 10, 0.5);
    EXPECT_EQ((Px{0, 0, 128, 128}), c.get(4, 4));
}

// A turned image whose corner ends just above (or left of) the canvas
// still smooths its edge into the first row (or column): drawn the same as
// on a canvas grown by whole pixels on that side.
TEST(XformPixmap, CornerJustOffTheCanvasStillReachesIt) {
    Img im = solid(10, 10, RED);
    image::Pixmap p;
    image::pixmap_init(&p, im.px.data(), 10, 10, 0);
    const double half_diagonal = 5.0 * std::sqrt(2.0);
    const int GROW = 8;
    for (bool above : {true, false}) {
        // The corner lies 0.05 off the canvas, 0.55 from the nearest centre.
        const double cx = above ? 20.5 : -0.05 - half_diagonal, cy = above ? -0.05 - half_diagonal : 15.5;
        Surface small(40, 32), big(40 + (above ? 0 : GROW), 32 + (above ? GROW : 0));
        const int ox = above ? 0 : GROW, oy = above ? GROW : 0;
        // Pass 0 draws on the small canvas and pass 1 on the grown one, moved by 8 whole pixels so
        // that the corner keeps its place within a pixel.
        for (int pass = 0; pass < 2; ++pass) {
            xform::XformStack s = fresh();
            xform::translate(&s, cx + (pass ? ox : 0), cy + (pass ? oy : 0));
            xform::rotate(&s, 45);
            xform::draw_pixmap(pass ? &big.p : &small.p, &s, &p, -5, -5, 10, 10, 1.0);
        }
        // Keeps the comparison from passing on two blank canvases. The centre is 0.55 beyond the
        // corner, so 0.55 / sqrt(2), about 0.39, beyond each edge, which leaves coverage of about
        // 0.11.
        EXPECT_GT((above ? small.get(20, 0) : small.get(0, 15)).a, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x) {
                // A difference of 1 is allowed because the moved matrix can round differently.
                const Px a = small.get(x, y), b = big.get(x + ox, y + oy);
                ASSERT_LE(std::abs(a.a - b.a), 1) << x << "," << y << (above ? " above" : " left");
                ASSERT_LE(std::abs(a.r - b.r), 1) << x << "," << y << (above ? " above" : " left");
            }
    }
}

TEST(XformPixmap, QuarterTurnsArePixelPermutations) {
    const int w = 7, h = 4;
    Img im = opaque_noise(w, h, 9);
    image::Pixmap p;
    image::pixmap_init(&p, im.px.data(), w, h, 0);
    for (int q = 1; q <= 3; ++q) {
        // The bridge's recipe: move, then turn by q quarter turns.
        xform::XformStack s = fresh();
        xform::translate(&s, 3, 2);
        // Turning about the origin swings the image to negative coordinates; this move brings it
        // back. After one quarter turn it spans x -h to 0, so it needs h; two turns need w and h,
        // three need w downwards.
        if (q == 1) xform::translate(&s, h, 0);
        if (q == 2) xform::translate(&s, w, h);
        if (q == 3) xform::translate(&s, 0, w);
        xform::rotate(&s, 90.0 * q);
        Surface a(20, 20);
        xform::draw_pixmap(&a.p, &s, &p, 0, 0, w, h, 1.0);
        // Counting drawn pixels catches any smear outside the image: exactly 7 * 4 = 28 may be
        // touched.
        int drawn = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (a.get(x, y).a) ++drawn;
        EXPECT_EQ(w * h, drawn) << q;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // With q = 1, image pixel (0, 0) goes to X = 4 - 1 - 0 = 3, Y = 0, which is canvas
                // (6, 2) after the move by (3, 2).
                int X = q == 1 ? h - 1 - j : q == 2 ? w - 1 - i : j;
                int Y = q == 1 ? i : q == 2 ? h - 1 - j : w - 1 - i;
                ASSERT_EQ(image_px(im, i, j), a.get(3 + X, 2 + Y)) << "q=" << q << " " << i << "," << j;
            }
    }
    // About the centre of a whole-pixel square: lands on whole pixels.
    Img sq = opaque_noise(6, 6, 4);
    image::pixmap_init(&p, sq.px.data(), 6, 6, 0);
    xform::XformStack s = fresh();
    // (5, 5) is the centre of the square drawn at 2 to 8, so it turns onto itself and pixel (0, 0)
    // lands at (7, 2).
    xform::rotate_about(&s, 90, 5, 5);
    Surface b(12, 12);
    xform::draw_pixmap(&b.p, &s, &p, 2, 2, 6, 6, 1.0);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(image_px(sq, i, j), b.get(2 + 5 - j, 2 + i));
}

// The inverse-mapped drawing written out over every canvas pixel: the
// drawing code, which visits only a span per row, must give the same bytes.
void reference_pixmap(Surface& s, const geom::Affine& m, const image::Pixmap* p, std::uint32_t tint, double x,
                      double y, double w, double h, double opacity) {
    // The matrix must be invertible, as it is in all the cases below.
    geom::Affine inv;
    bool ok = false;
    geom::affine_invert(&inv, &m, &ok);
    // How fast u and v change per canvas pixel. Dividing a local distance by these gives canvas
    // pixels: at scale 2 the inverse has 0.5, so one local unit counts as 2 pixels.
    const double sx = std::sqrt(inv.a * inv.a + inv.c * inv.c), sy = std::sqrt(inv.b * inv.b + inv.d * inv.d);
    for (int Y = 0; Y < s.c.height; ++Y)
        for (int X = 0; X < s.c.width; ++X) {
            double u = geom::affine_apply_x(&inv, X + 0.5, Y + 0.5),
                   v = geom::affine_apply_y(&inv, X + 0.5, Y + 0.5);
            // Signed distance in pixels from the pixel centre to the nearest edge, negative
            // outside.
            double d =
                std::min(std::min((u - x) / sx, (x + w - u) / sx), std::min((v - y) / sy, (y + h - v) / sy));
            // A centre on the edge gets 0.5, one half a pixel inside gets 1, and one half a pixel
            // outside gets nothing.
            double cov = std::min(d + 0.5, 1.0);
            // Written as a negated test so that a NaN is skipped too.
            if (!(cov > 0.0)) continue;
            // Texel centres lie at half positions, hence the - 0.5: the middle of a 23-wide image
            // maps to 11.5 - 0.5 = 11, its middle texel.
            std::uint32_t smp =
                image::sample_bilinear(p, (u - x) / w * p->width - 0.5, (v - y) / h * p->height - 0.5);
            double alpha = double(smp >> 24) / 255.0 * opacity * cov;
            if (!(alpha > 0.0)) continue;
            // The sample's alpha is already in alpha, so the colour goes in opaque to avoid
            // applying it twice. A tint of 0 means the image's own colours, and a tint's own alpha
            // byte is ignored: 0x20C08040 draws as 0xFFC08040.
            canvas::plot(&s.c, X, Y, tint ? (tint | 0xFF000000u) : (smp | 0xFF000000u), alpha);
        }
}

TEST(XformPixmap, MatchesLiteralInverseMapping) {
    Img im(23, 17);
    std::mt19937 rng(3);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            im.set(x, y, {int(rng() % 256), int(rng() % 256), int(rng() % 256), int(rng() % 256)});
    image::Pixmap p;
    image::pixmap_init(&p, im.px.data(), 23, 17, 0);
    struct Case {
        double deg, sx, sy, shear, tx, ty;
    } cases[] = {{30, 1, 1, 0, 0, 0},     {-17.3, 1.5, 0.7, 0, 3, -2}, {45, 2, 2, 0, -20, 10},
                 {0, 1, 1, 0.8, 0, 0},    {123, 0.4, 3, 0.2, 5, 5},    {90, 1, 1, 0, 0.5, 0.25},
                 {200, 3, 3, 0, -40, -30}};
    for (const Case& k : cases) {
        // Local points meet these in reverse: shear first, then scale, turn and move.
        xform::XformStack st = fresh();
        xform::translate(&st, k.tx, k.ty);
        xform::rotate_about(&st, k.deg, 30, 25);
        xform::scale_about(&st, k.sx, k.sy, 30, 25);
        geom::Affine shear{1, 0, k.shear, 1, 0, 0};
        xform::multiply(&st, &shear);
        geom::Affine m;
        xform::top(&m, &st);
        for (std::uint32_t tint : {0u, 0x20C08040u}) {
            Surface a(64, 50), b(64, 50);
            // An opaque background brings the blending into the comparison as well.
            a.fill({30, 60, 90, 255});
            b.fill({30, 60, 90, 255});
            if (tint) { // a fractional clip: edge pixels take the clip's share
                // Both surfaces need the same clip, since the reference plots through its canvas
                // too. Untinted runs go unclipped, so both paths are covered.
                canvas::push_clip(&a.c, 5.5, 3.25, 50.75, 44.5);
                canvas::push_clip(&b.c, 5.5, 3.25, 50.75, 44.5);
            }
            xform::draw_pixmap_tinted(&a.p, &st, &p, tint, 12.5, 10, 35, 28, 0.8);
            reference_pixmap(b, m, &p, tint, 12.5, 10, 35, 28, 0.8);
            ASSERT_EQ(b.bytes(), a.bytes()) << k.deg << " tint " << tint;
        }
    }
}

TEST(XformHits, EdgesAndSingularMatrices) {
    xform::XformStack s = fresh();
    // This turn sends local (x, y) to canvas (20 - y, x). Canvas (9, 12) is therefore local (12,
    // 11), inside, while (8, 12) is local (12, 12), on the bottom edge. Top and left edges count
    // as inside, bottom and right do not.
    xform::rotate_about(&s, 90, 10, 10);
    // Local (10, 10, 4, 2) turned clockwise covers canvas x 8..10, y 10..14.
    EXPECT_TRUE(xform::point_in_rect(&s, 10, 10, 4, 2, 10, 10)); // local top-left corner
    EXPECT_TRUE(xform::point_in_rect(&s, 10, 10, 4, 2, 9, 12));
    EXPECT_FALSE(xform::point_in_rect(&s, 10, 10, 4, 2, 8, 12)); // local bottom edge
    EXPECT_FALSE(xform::point_in_rect(&s, 10, 10, 4, 2, 9, 14)); // local right edge
    EXPECT_FALSE(xform::point_in_rect(&s, 10, 10, 4, 2, 10.5, 12));

    s = fresh();
    // Zero scale flattens x, so there is no inverse. Nothing is hit, even at the origin where the
    // flattened box lies, and nothing is drawn.
    xform::scale_about(&s, 0, 1, 0, 0);
    EXPECT_FALSE(xform::point_in_rect(&s, -100, -100, 200, 200, 0, 0));
    std::vector<std::uint8_t> px(4 * 4 * 4, 255);
    image::Pixmap p;
    image::pixmap_init(&p, px.data(), 4, 4, 0);
    Surface a(8, 8);
    auto before = a.bytes();
    xform::draw_pixmap(&a.p, &s, &p, 0, 0, 4, 4, 1.0);
    EXPECT_EQ(before, a.bytes());
}

// Transformed text reads characters as the painter does: the lenient form.
TEST(XformText, Utf8DecodingIsTheLenientForm) {
    for (const testsupport::Utf8Case& c : testsupport::utf8_cases()) {
        // Holds just the case's bytes, with no terminating zero, so the length passed is the only
        // bound.
        const std::vector<char> b(c.bytes.begin(), c.bytes.end());
        std::uint64_t n = 0;
        EXPECT_EQ(c.lenient.cp, xform::utf8_decode(b.data(), b.size(), c.pos, &n)) << c.what;
        EXPECT_EQ(c.lenient.len, n) << c.what;
    }
}

TEST(XformText, Utf8Decoding) {
    std::uint64_t n = 0;
    const char t1[] = "\xF0\x9F\x98"; // a 4-byte lead with only two bytes after it
    // With its fourth byte missing, the sequence is read as a three-byte one: 0 | 0x7C0 | 0x18 =
    // 0x7D8, using up 3 bytes.
    EXPECT_EQ(((0xF0u & 0xF) << 12) | ((0x9Fu & 0x3F) << 6) | (0x98u & 0x3F),
              xform::utf8_decode(t1, 3, 0, &n));
    EXPECT_EQ(3u, n);
    // Characters of one, two, three and four bytes, starting at offsets 0, 1, 3 and 6.
    const char t2[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(0x61u, xform::utf8_decode(t2, 10, 0, &n));
    EXPECT_EQ(0xE9u, xform::utf8_decode(t2, 10, 1, &n));
    EXPECT_EQ(2u, n);
    EXPECT_EQ(0x20ACu, xform::utf8_decode(t2, 10, 3, &n));
    EXPECT_EQ(0x1F600u, xform::utf8_decode(t2, 10, 6, &n));
    EXPECT_EQ(4u, n);
    EXPECT_EQ(0x82u, xform::utf8_decode(t2, 10, 4, &n)); // stray continuation byte
    EXPECT_EQ(1u, n);
    // The length 2 hides the second byte of this character, so the lead byte comes back as its own
    // value.
    EXPECT_EQ(0xC3u, xform::utf8_decode(t2, 2, 1, &n)); // cut sequence
}

} // namespace

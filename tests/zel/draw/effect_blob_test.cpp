/*
 * Checks shapes made by merging rounded boxes through a distance field that is negative inside,
 * zero on the outline and positive outside. A test starts a Blob with blob_init, which also
 * empties one for reuse, adds boxes, and then asks for distances, colours or tile owners, or
 * paints it on a Surface. The numeric tests use points whose distances can be worked out by hand.
 * The tile tests paint the same blob with and without the shortcut and compare the canvas bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "draw_fixture.h"
#include "zel/draw/effect.h"

namespace {

using drawtest::Px;
using drawtest::Surface;

TEST(Blob, AddRefusalsAndStoredGeometry) {
    effect::Blob b;
    effect::blob_init(&b, 4);
    EXPECT_EQ(effect::BLOB_NORMAL_WEIGHTED, b.mode);
    // A box without a positive width and height, or with a NaN, is refused and takes no slot: all
    // 16 adds below still succeed.
    EXPECT_FALSE(effect::blob_add(&b, 0, 0, 0, 10, 1));
    EXPECT_FALSE(effect::blob_add(&b, 0, 0, 10, -1, 1));
    EXPECT_FALSE(effect::blob_add(&b, 0, 0, std::nan(""), 10, 1));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(effect::blob_add(&b, i * 10, 0, 8, 4, 100));
    EXPECT_FALSE(effect::blob_add(&b, 0, 0, 8, 4, 1));
    EXPECT_EQ(16u, effect::blob_count(&b));
    EXPECT_EQ(2.0, b.radius[0]); // cut to half the shorter side
    // Boxes are stored as centre and half size: x 0 and width 8 give cx 4, height 4 gives hh 2.
    EXPECT_EQ(4.0, b.cx[0]);
    EXPECT_EQ(2.0, b.hh[0]);

    effect::blob_init(&b, 0);
    effect::blob_add(&b, 0, 0, 10, 10, -5);
    EXPECT_EQ(0.0, b.radius[0]);
    EXPECT_EQ(0xFF000000u, b.colour[0]); // unset: opaque black
    effect::blob_set_colour(&b, 0, 0x00123456u);
    EXPECT_EQ(0xFF123456u, b.colour[0]);
    effect::blob_set_colour(&b, 1, 0xFFFFFFFFu); // not in use
    EXPECT_EQ(0xFF000000u, b.colour[1]);
    effect::blob_init(&b, 1);
    // With no boxes the distance is a large positive number, so the point counts as outside.
    EXPECT_EQ(1e9, effect::blob_distance(&b, 0, 0));
}

TEST(Blob, FieldValues) {
    effect::Blob b;
    effect::blob_init(&b, 0);
    effect::blob_add(&b, 0, 0, 10, 10, 0);
    effect::blob_add(&b, 13, 0, 10, 10, 0); // a 3-pixel gap, centre at x 11.5
    // Hard union: the plain minimum, sharp inner corners.
    EXPECT_EQ(1.5, effect::blob_distance(&b, 11.5, 5));
    EXPECT_EQ(0.5, effect::coverage_from_distance(0.0)); // a centre on the outline
    EXPECT_EQ(1.0, effect::coverage_from_distance(-3));
    EXPECT_EQ(0.0, effect::coverage_from_distance(std::nan("")));

    // With a smoothing width wider than the gap, the gap is bridged.
    b.merge_width = 6; // s = 12 in mode 3
    EXPECT_EQ(12.0, effect::blob_smooth_width(&b));
    // Normal-weighted mode: opposite normals take the full quadratic minimum.
    EXPECT_DOUBLE_EQ(effect::smin_quadratic(1.5, 1.5, 12), effect::blob_distance(&b, 11.5, 5));
    // A negative distance puts the middle of the gap inside the shape, though it lies 1.5 outside
    // each box.
    EXPECT_LT(effect::blob_distance(&b, 11.5, 5), 0.0);
    // Equal normals (both slots seen from above) keep the plain minimum.
    effect::Blob v;
    effect::blob_init(&v, 6);
    effect::blob_add(&v, 0, 0, 40, 10, 0);
    effect::blob_add(&v, 0, 0, 40, 8, 0);
    // The point is 5 above both top edges. A smooth minimum of two equal distances would fall
    // below 5 and make the shape bulge where boxes merely overlap.
    EXPECT_DOUBLE_EQ(5.0, effect::blob_distance(&v, 20, -5));
    // Perpendicular normals: weight 1 as well.
    effect::Blob c;
    effect::blob_init(&c, 6);
    effect::blob_add(&c, 0, 0, 10, 10, 0);
    effect::blob_add(&c, 12, 12, 10, 10, 0);
    // Box 0 is 1 away with its normal pointing right. Box 1 is nearest at its corner (12, 12),
    // sqrt(1 + 49) or about 7.07 away, so the normals are about 98 degrees apart and the full
    // smoothing applies.
    double d0 = effect::blob_rect_distance(&c, 0, 11, 5), d1 = effect::blob_rect_distance(&c, 1, 11, 5);
    EXPECT_DOUBLE_EQ(effect::smin_quadratic(d0, d1, 12), effect::blob_distance(&c, 11, 5));

    b.mode = effect::BLOB_CUBIC;
    EXPECT_EQ(18.0, effect::blob_smooth_width(&b));
    EXPECT_DOUBLE_EQ(effect::smin_cubic(1.5, 1.5, 18), effect::blob_distance(&b, 11.5, 5));
    b.mode = effect::BLOB_SOFT_SUM;
    EXPECT_DOUBLE_EQ(6.0 / (2.0 - std::sqrt(2.0)), effect::blob_smooth_width(&b));
    b.mode = 9; // unknown modes act as quadratic
    EXPECT_DOUBLE_EQ(effect::smin_quadratic(1.5, 1.5, 12), effect::blob_distance(&b, 11.5, 5));

    double nx = 0, ny = 0;
    // Outside, the point is 2 to the right of the edge at x 10. At (5, 3) it is inside and nearest
    // to the top edge, 3 away, so the distance is -3 and the normal points up, towards smaller y.
    EXPECT_EQ(2.0, effect::blob_rect_distance_normal(&b, 0, &nx, &ny, 12, 5));
    EXPECT_EQ(1.0, nx);
    EXPECT_EQ(0.0, ny);
    EXPECT_EQ(-3.0, effect::blob_rect_distance_normal(&b, 0, &nx, &ny, 5, 3));
    EXPECT_EQ(-1.0, ny);
    EXPECT_DOUBLE_EQ(5.0, effect::blob_rect_distance(&b, 0, 13, 14));
    EXPECT_EQ(3.0, effect::blob_abs(-3));
}

TEST(Blob, ColoursAndOwners) {
    effect::Blob b;
    effect::blob_init(&b, 4); // s = 8
    effect::blob_add(&b, 0, 0, 10, 10, 0);
    effect::blob_add(&b, 0, 0, 10, 10, 0); // the same box: same distance everywhere
    effect::blob_set_colour(&b, 0, 0xFFFF0000u);
    effect::blob_set_colour(&b, 1, 0xFF0000FFu);
    // Equal distances: both weigh 1, the mean is exact.
    EXPECT_EQ(0xFF800080u, effect::blob_colour_at(&b, 5, 5));
    EXPECT_EQ(-1, effect::blob_tile_owner(&b, 5, 5, 1));
    effect::Blob c;
    effect::blob_init(&c, 0);
    effect::blob_add(&c, 0, 0, 10, 10, 0);
    effect::blob_add(&c, 0, 0, 10, 10, 0);
    effect::blob_set_colour(&c, 0, 0xFF111111u);
    effect::blob_set_colour(&c, 1, 0xFF222222u);
    EXPECT_EQ(0xFF111111u, effect::blob_colour_at(&c, 5, 5)); // the lower index wins a tie
    EXPECT_EQ(-1, effect::blob_tile_owner(&c, 5, 5, 1));      // yet the tile is shared
    effect::blob_add(&c, 40, 0, 10, 10, 0);
    effect::blob_set_colour(&c, 2, 0xFF00FF00u);
    EXPECT_EQ(0xFF00FF00u, effect::blob_colour_at(&c, 45, 5));
    // (45, 5) is 5 inside the third box and 35 from the other two, so slot 2 alone decides here.
    EXPECT_EQ(2, effect::blob_tile_owner(&c, 45, 5, 2));
}

TEST(Blob, TiledEqualsUntiledBitForBit) {
    struct Rect {
        double x, y, w, h, r;
        std::uint32_t colour;
    };
    // Overlaps, narrow gaps and fractional edges; the last box's radius is half its width, so its
    // ends are round.
    const Rect shapes[] = {
        {10, 10, 60, 30, 12, 0xFFE04040u}, {55, 20, 50, 50, 20, 0xFF40A0E0u},
        {20, 48, 30, 40, 6, 0xFF30C060u},  {90.5, 70.25, 33.3, 21.7, 9, 0x80F0C020u},
        {130, 5, 8, 90, 4, 0xFFFFFFFFu},
    };
    for (std::uint32_t mode : {0u, 1u, 2u, 3u}) {
        for (double k : {0.0, 3.0, 9.5}) {
            effect::Blob b;
            effect::blob_init(&b, k);
            b.mode = mode;
            for (const Rect& r : shapes) {
                ASSERT_TRUE(effect::blob_add(&b, r.x, r.y, r.w, r.h, r.r));
                effect::blob_set_colour(&b, effect::blob_count(&b) - 1, r.colour);
            }
            for (std::uint32_t colour : {0x00204060u, 0x90204060u}) {
                Surface t(150, 100), u(150, 100);
                t.fill({250, 240, 230, 255});
                u.fill({250, 240, 230, 255});
                effect::blob_fill_colour(&t.p, &b, colour, true);
                effect::blob_fill_colour(&u.p, &b, colour, false);
                ASSERT_EQ(u.bytes(), t.bytes()) << "mode " << mode << " k " << k;
            }
            Surface t(150, 100), u(150, 100);
            effect::blob_fill_slots(&t.p, &b);
            // The per-pixel reference for blob_fill_slots: the same slot colours without the tile
            // shortcut.
            effect::blob_draw(&u.p, &b, 0, false, true);
            ASSERT_EQ(u.bytes(), t.bytes()) << "slots, mode " << mode << " k " << k;
        }
    }
}

// Random small blobs of two or three boxes in every mode: the tile
// shortcut must agree with drawing every pixel, bit for bit, both for one
// colour and for the slots' own colours.
TEST(Blob, TiledEqualsUntiledOnRandomLayoutsInEveryMode) {
    // A fixed seed makes a failing layout come back on the next run.
    std::mt19937 rng(1515);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    constexpr int LAYOUTS = 60;
    for (std::uint32_t mode : {0u, 1u, 2u, 3u}) {
        for (int n = 0; n < LAYOUTS; ++n) {
            effect::Blob b;
            effect::blob_init(&b, uniform(0.0, 14.0));
            b.mode = mode;
            const int boxes = 2 + int(rng() % 2);
            for (int i = 0; i < boxes; ++i) {
                const double w = uniform(4, 40), h = uniform(4, 40);
                // The largest position plus the largest side is 56 + 40 = 96 and 32 + 40 = 72, so
                // each box fits the canvas. Radii up to 16 may exceed half a side, which blob_add
                // cuts down.
                ASSERT_TRUE(effect::blob_add(&b, uniform(0, 56), uniform(0, 32), w, h, uniform(0, 16)));
                effect::blob_set_colour(&b, std::uint64_t(i), 0xFF000000u | std::uint32_t(rng() & 0xFFFFFF));
            }
            Surface t(96, 72), u(96, 72);
            effect::blob_fill_colour(&t.p, &b, 0xFF2050A0u, true);
            effect::blob_fill_colour(&u.p, &b, 0xFF2050A0u, false);
            ASSERT_EQ(u.bytes(), t.bytes()) << "mode " << mode << " layout " << n;
            Surface ts(96, 72), us(96, 72);
            effect::blob_fill_slots(&ts.p, &b);
            effect::blob_draw(&us.p, &b, 0, false, true);
            ASSERT_EQ(us.bytes(), ts.bytes()) << "slots, mode " << mode << " layout " << n;
        }
    }
}

TEST(Blob, DrawsMergedShapeAndNothingOutside) {
    effect::Blob b;
    effect::blob_init(&b, 5);
    effect::blob_add(&b, 5, 5, 20, 20, 4);
    effect::blob_add(&b, 28, 5, 20, 20, 4); // a 3-pixel gap
    Surface s(60, 30);
    effect::blob_fill(&s.p, &b, 0xFF0000FFu);
    EXPECT_EQ((Px{0, 0, 255, 255}), s.get(26, 15)); // the gap is filled
    EXPECT_EQ((Px{0, 0, 255, 255}), s.get(15, 15));
    EXPECT_EQ((Px{0, 0, 0, 0}), s.get(26, 1));
    // A pixel whose centre lies on a straight outline gets half coverage.
    effect::Blob one;
    effect::blob_init(&one, 0);
    effect::blob_add(&one, 2.5, 2, 10, 10, 0);
    Surface h(20, 20);
    effect::blob_fill(&h.p, &one, 0xFFFFFFFFu);
    // Pixel 2 has its centre at 2.5, on the left edge: coverage 0.5 gives 128. The colour bytes
    // are scaled along with alpha, as the pixels are premultiplied.
    EXPECT_EQ((Px{128, 128, 128, 128}), h.get(2, 6));
    EXPECT_EQ((Px{255, 255, 255, 255}), h.get(3, 6));

    effect::Blob far;
    effect::blob_init(&far, 5);
    effect::blob_add(&far, 500, 500, 20, 20, 4);
    // The boxes lie on opposite sides, so a rectangle around both takes in the canvas; only the
    // distances keep it blank.
    effect::blob_add(&far, -500, -500, 20, 20, 4);
    Surface o(30, 30);
    auto before = o.bytes();
    effect::blob_fill(&o.p, &far, 0xFFFFFFFFu);
    effect::blob_init(&far, 5);
    effect::blob_fill(&o.p, &far, 0xFFFFFFFFu); // empty
    EXPECT_FALSE(effect::blob_add(&far, std::nan(""), 0, 20, 20, 4));
    EXPECT_FALSE(effect::blob_add(&far, 0, 0, INFINITY, 20, 4));
    effect::blob_fill(&o.p, &far, 0xFFFFFFFFu);
    // One comparison covers three fills: far boxes, an emptied blob, and one whose adds were both
    // refused.
    EXPECT_EQ(before, o.bytes());
}

} // namespace

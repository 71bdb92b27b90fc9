#include <gtest/gtest.h>

#include <cmath>

#include "draw_fixture.h"
#include "zel/draw/effect.h"

namespace {

using drawtest::Px;
using drawtest::Surface;

const Px WHITE{255, 255, 255, 255};

TEST(EffectOver, WholeOctetAlphaBlend) {
    std::uint8_t px[4] = {255, 255, 255, 255};
    effect::over(px, 0xFF000000u, 0.5); // k = 128
    EXPECT_EQ(127, px[0]);
    EXPECT_EQ(127, px[1]);
    EXPECT_EQ(127, px[2]);
    EXPECT_EQ(255, px[3]);
    std::uint8_t q[4] = {1, 2, 3, 4};
    effect::over(q, 0x00FF00FFu, 1.0); // alpha byte 0 draws nothing
    EXPECT_EQ(1, q[0]);
    EXPECT_EQ(4, q[3]);
    effect::over(q, 0xFF102030u, 1.0);
    EXPECT_EQ(0x10, q[0]);
    EXPECT_EQ(0x20, q[1]);
    EXPECT_EQ(0x30, q[2]);
    EXPECT_EQ(255, q[3]);
    // Over a transparent pixel the alpha becomes k; lanes never spill into
    // each other even with every byte at its largest.
    std::uint8_t t[4] = {0, 0, 0, 0};
    effect::over(t, 0xC8FFFFFFu, 1.0);
    EXPECT_EQ(200, t[0]);
    EXPECT_EQ(200, t[3]);
    std::uint8_t u[4] = {255, 0, 255, 0};
    effect::over(u, 0x8000FF00u, 1.0);
    EXPECT_EQ(127, u[0]);
    EXPECT_EQ(128, u[1]);
    EXPECT_EQ(127, u[2]);
    EXPECT_EQ(128, u[3]);
    effect::over(u, 0xFF000000u, std::nan(""));
    EXPECT_EQ(127, u[0]);
}

TEST(EffectShadow, HandValuesAndUpperHalf) {
    Surface s(40, 30);
    s.fill(WHITE);
    effect::shadow_round_rect(&s.p, 0xFF000000u, 10, 10, 20, 10, 0, 0, 4);
    // Just below the bottom edge: d = 0.5, s = 2.5 / 6, coverage 0.6238 -> k 159.
    EXPECT_EQ((Px{96, 96, 96, 255}), s.get(20, 20));
    // Nothing above the rectangle's middle, whatever the lift.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(WHITE, s.get(x, y)) << x << "," << y;
    // Deep inside untouched; the one-pixel rim inside the edge is shaded.
    EXPECT_EQ(WHITE, s.get(20, 17));
    EXPECT_EQ(WHITE, s.get(12, 17));
    EXPECT_NE(WHITE, s.get(10, 17));
    EXPECT_NE(WHITE, s.get(20, 19));
    // Beside and below, it fades out by the blur distance.
    EXPECT_NE(WHITE, s.get(8, 18));
    EXPECT_EQ(WHITE, s.get(5, 18));
    EXPECT_EQ(WHITE, s.get(20, 24));

    // A lift moves the shadow down, still only from the middle.
    Surface l(40, 40);
    l.fill(WHITE);
    effect::shadow_round_rect(&l.p, 0xFF000000u, 10, 10, 20, 10, 0, -6, 4);
    EXPECT_EQ(WHITE, l.get(20, 14));
    EXPECT_EQ(WHITE, l.get(20, 22)); // the lifted shadow ends above here
}

TEST(EffectShadow, RadiusCutAndNothingForEmpty) {
    Surface a(50, 50), b(50, 50);
    effect::shadow_round_rect(&a.p, 0x80000000u, 10, 10, 30, 16, 100, 3, 6);
    effect::shadow_round_rect(&b.p, 0x80000000u, 10, 10, 30, 16, 8, 3, 6);
    EXPECT_EQ(b.bytes(), a.bytes());

    Surface c(20, 20);
    auto before = c.bytes();
    effect::shadow_round_rect(&c.p, 0xFF000000u, 2, 2, 0, 10, 2, 1, 4);
    effect::shadow_round_rect(&c.p, 0xFF000000u, 2, 2, 10, -1, 2, 1, 4);
    effect::shadow_round_rect(&c.p, 0xFF000000u, 2, 2, 10, 10, 2, 1, 0);
    effect::shadow_round_rect(&c.p, 0x00FFFFFFu, 2, 2, 10, 10, 2, 1, 4); // alpha 0
    effect::shadow_round_rect(&c.p, 0xFF000000u, 200, 2, 10, 10, 2, 1, 4);
    effect::shadow_round_rect(&c.p, 0xFF000000u, 2, 2, 10, 10, 2, 1, std::nan(""));
    EXPECT_EQ(before, c.bytes());
}

TEST(EffectShadow, ClipExcludesPartPixelsAndCanvasEdges) {
    // The shadow runs over every edge of a small canvas without writing past it.
    Surface s(12, 12);
    effect::shadow_round_rect(&s.p, 0xFF000000u, -5, -5, 22, 14, 3, 4, 9);
    EXPECT_NE(0, s.get(11, 11).a);

    Surface t(30, 30);
    t.fill(WHITE);
    canvas::push_clip(&t.c, 4.5, 0, 25.5, 30);
    effect::shadow_round_rect(&t.p, 0xFF000000u, 5, 5, 20, 10, 0, 0, 6);
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(WHITE, t.get(4, y)); // partly inside the clip: left out
        EXPECT_EQ(WHITE, t.get(25, y));
    }
    EXPECT_NE(WHITE, t.get(5, 16));

    std::int64_t box[4];
    EXPECT_TRUE(effect::clip_box(&t.c, box, -3.4, 2.5, 100, 10));
    EXPECT_EQ(5, box[0]);
    EXPECT_EQ(3, box[1]); // 2.5 rounds away from zero
    EXPECT_EQ(25, box[2]);
    EXPECT_EQ(13, box[3]);
    EXPECT_FALSE(effect::clip_box(&t.c, box, 26, 0, 3, 3));
}

TEST(EffectShadow, Helpers) {
    EXPECT_EQ(3, effect::round_half_away(2.5));
    EXPECT_EQ(-3, effect::round_half_away(-2.5));
    EXPECT_EQ(-2, effect::round_half_away(-2.4));
    EXPECT_EQ(-3, effect::floor(-2.5));
    EXPECT_EQ(-2, effect::ceil(-2.5));
    EXPECT_EQ(0, effect::floor(std::nan("")));
    // Straight edge: exact; corner: octagonal approximation.
    EXPECT_DOUBLE_EQ(2.0, effect::round_rect_distance(12, 0, 0, 0, 10, 5, 0));
    EXPECT_DOUBLE_EQ(-3.0, effect::round_rect_distance(7, 0, 0, 0, 10, 5, 0));
    EXPECT_DOUBLE_EQ(4.0 + 0.414 * 3.0 - 2.0, effect::round_rect_distance(13, 9, 0, 0, 10, 5, 2));
}

} // namespace

#include <gtest/gtest.h>

#include "draw_fixture.h"
#include "runtime/rt.h"
#include "zel/draw/effect.h"

namespace {

using drawtest::Px;
using drawtest::Surface;

const Px WHITE{255, 255, 255, 255};

TEST(Layer, GroupOpacityDoesNotShowThrough) {
    Surface s(40, 20);
    s.fill(WHITE);
    ASSERT_TRUE(effect::layer_push(&s.p, 0, 0, 40, 20, 0));
    EXPECT_NE(&s.c, painter::canvas(&s.p));
    painter::fill_rect(&s.p, 0xFFFF0000u, 2, 2, 20, 10);
    painter::fill_rect(&s.p, 0xFFFF0000u, 12, 6, 20, 10); // overlaps the first
    effect::layer_pop(&s.p, 128);
    EXPECT_EQ(&s.c, painter::canvas(&s.p));
    // Layer red scaled to 128, then over white: 255 * 127 / 255 + 128.
    const Px mixed{255, 127, 127, 255};
    EXPECT_EQ(mixed, s.get(5, 4));
    EXPECT_EQ(mixed, s.get(15, 8)); // the overlap looks the same
    EXPECT_EQ(mixed, s.get(28, 12));
    EXPECT_EQ(WHITE, s.get(1, 1));
}

TEST(Layer, AlphaZeroAndOutsideRegionRestoreOnly) {
    Surface s(20, 20);
    s.fill(WHITE);
    auto before = s.bytes();
    ASSERT_TRUE(effect::layer_push(&s.p, 0, 0, 20, 20, 4));
    painter::fill_rect(&s.p, 0xFF0000FFu, 0, 0, 20, 20);
    effect::layer_pop(&s.p, 0);
    EXPECT_EQ(&s.c, painter::canvas(&s.p));
    EXPECT_EQ(before, s.bytes());

    ASSERT_TRUE(effect::layer_push(&s.p, 50, 50, 10, 10, 2)); // wholly outside
    painter::fill_rect(&s.p, 0xFF0000FFu, 0, 0, 20, 20);
    effect::layer_pop(&s.p, 255);
    EXPECT_EQ(&s.c, painter::canvas(&s.p));
    EXPECT_EQ(before, s.bytes());
}

TEST(Layer, FifthLevelRefusedAndDrawnDirectly) {
    Surface s(10, 10);
    s.fill(WHITE);
    canvas::Canvas* levels[5];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(effect::layer_push(&s.p, 0, 0, 10, 10, 0)) << i;
        levels[i] = painter::canvas(&s.p);
    }
    EXPECT_EQ(effect::layer_canvas(3), levels[3]);
    EXPECT_FALSE(effect::layer_push(&s.p, 0, 0, 10, 10, 0));
    levels[4] = painter::canvas(&s.p);
    EXPECT_EQ(levels[3], levels[4]); // the group stays on level 3
    painter::fill_rect(&s.p, 0xFF00FF00u, 0, 0, 5, 5);
    effect::layer_pop(&s.p, 255); // the refused level: only taken off
    EXPECT_EQ(levels[3], painter::canvas(&s.p));
    effect::layer_pop(&s.p, 255); // level 3 onto level 2
    EXPECT_EQ(levels[2], painter::canvas(&s.p));
    for (int i = 0; i < 3; ++i)
        effect::layer_pop(&s.p, 255);
    EXPECT_EQ(&s.c, painter::canvas(&s.p));
    EXPECT_EQ((Px{0, 255, 0, 255}), s.get(2, 2));
    EXPECT_EQ(WHITE, s.get(7, 7));
    effect::layer_pop(&s.p, 255); // nothing pushed: nothing happens
    EXPECT_EQ(&s.c, painter::canvas(&s.p));

    // Past the last layer the table is never read.
    EXPECT_EQ(nullptr, effect::layer_canvas(4));
    EXPECT_EQ(nullptr, effect::layer_canvas(UINT64_MAX));
}

TEST(Layer, RefusedWithoutMemoryStillPairs) {
    Surface s(13, 7);     // a size no layer has yet: its pixels must be allocated
    rt::mem_fail_next(2); // the pool (on first use) and the pixels
    EXPECT_FALSE(effect::layer_push(&s.p, 0, 0, 10, 10, 0));
    EXPECT_EQ(&s.c, painter::canvas(&s.p));
    painter::fill_rect(&s.p, 0xFF0000FFu, 0, 0, 10, 10);
    effect::layer_pop(&s.p, 10);
    EXPECT_EQ((Px{0, 0, 255, 255}), s.get(5, 5)); // drawn directly, full opacity
    rt::mem_fail_next(0);
    EXPECT_TRUE(effect::layer_push(&s.p, 0, 0, 13, 7, 0));
    effect::layer_pop(&s.p, 255);
}

TEST(Layer, FollowsTargetSize) {
    Surface a(10, 10), b(30, 20);
    ASSERT_TRUE(effect::layer_push(&a.p, 0, 0, 10, 10, 0));
    effect::layer_pop(&a.p, 255);
    EXPECT_EQ(10, effect::layer_canvas(0)->width);
    ASSERT_TRUE(effect::layer_push(&b.p, 0, 0, 30, 20, 0));
    EXPECT_EQ(30, effect::layer_canvas(0)->width);
    EXPECT_EQ(20, effect::layer_canvas(0)->height);
    painter::fill_rect(&b.p, 0xFFFF0000u, 25, 15, 5, 5);
    effect::layer_pop(&b.p, 255);
    EXPECT_EQ((Px{255, 0, 0, 255}), b.get(29, 19));
}

TEST(Layer, CompositeRules) {
    Surface s(20, 10);
    s.fill(WHITE);
    // A clip rectangle limits the composite, a clip mask does not.
    canvas::push_clip(&s.c, 0, 0, 10.4, 10);
    std::vector<std::uint8_t> mask(20 * 10, 0);
    canvas::set_clip_mask(&s.c, mask.data());
    ASSERT_TRUE(effect::layer_push(&s.p, 0, 0, 20, 10, 0));
    canvas::Canvas* layer = painter::canvas(&s.p);
    // Colour bytes under alpha 0 are never added.
    std::uint8_t* px = layer->pixels + (2 * 20 + 3) * 4;
    px[0] = 200, px[1] = 100, px[2] = 50, px[3] = 0;
    painter::fill_rect(&s.p, 0xFF0000FFu, 5, 5, 15, 5);
    effect::layer_pop(&s.p, 255);
    EXPECT_EQ(WHITE, s.get(3, 2));
    EXPECT_EQ((Px{0, 0, 255, 255}), s.get(9, 6));
    EXPECT_EQ(WHITE, s.get(10, 6)); // 10.4 rounds to 10

    // The region is the box grown by the extent; beyond it old layer content
    // is never composited.
    Surface t(20, 10);
    t.fill(WHITE);
    ASSERT_TRUE(effect::layer_push(&t.p, 0, 0, 20, 10, 0));
    painter::fill_rect(&t.p, 0xFF00FF00u, 0, 0, 20, 10);
    effect::layer_pop(&t.p, 0);
    ASSERT_TRUE(effect::layer_push(&t.p, 2.9, 2, 3, 3, 1)); // x 1..6, y 1..6
    effect::layer_pop(&t.p, 255);
    EXPECT_EQ(WHITE, t.get(0, 0));
    EXPECT_EQ(WHITE, t.get(3, 3));  // cleared inside the region
    EXPECT_EQ(WHITE, t.get(10, 8)); // stale green outside the region stays out
    EXPECT_EQ(3, effect::clamp_i(7, -1, 3));
    EXPECT_EQ(-1, effect::clamp_i(-7, -1, 3));
}

} // namespace

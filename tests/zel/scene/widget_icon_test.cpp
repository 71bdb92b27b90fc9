// The small vector shapes of indicators, probed on small canvases.
#include <gtest/gtest.h>

#include <vector>

#include "ui_fixture.h"
#include "zel/scene/widget.h"

namespace {

using drawtest::Px;
using drawtest::Surface;

constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr std::uint32_t HALF_WHITE = 0x80FFFFFF;

// Alpha of a pixel drawn on transparent black.
int alpha(Surface& s, int x, int y) {
    return s.get(x, y).a;
}

TEST(WidgetIcon, SegmentStampsTwoSquaresPerPixel) {
    // A zero-length stroke stamps its square twice: two layers of half
    // alpha give three quarters.
    Surface s(10, 10);
    widget::icon_segment(&s.p, HALF_WHITE, 5, 5, 5, 5, 2);
    EXPECT_NEAR(191, alpha(s, 4, 4), 1);
    EXPECT_NEAR(191, alpha(s, 5, 5), 1);
    EXPECT_EQ(0, alpha(s, 3, 5));
    EXPECT_EQ(0, alpha(s, 6, 5));

    // A long stroke reaches both ends and stays on its line.
    Surface d(20, 20);
    widget::icon_segment(&d.p, WHITE, 2.5, 2.5, 12.5, 5.5, 1);
    EXPECT_EQ(255, alpha(d, 2, 2));
    EXPECT_EQ(255, alpha(d, 12, 5));
    EXPECT_EQ(0, alpha(d, 12, 2));
    EXPECT_EQ(0, alpha(d, 2, 5));
}

TEST(WidgetIcon, ThinStrokesAreOnePixelWide) {
    Surface s(20, 10);
    widget::icon_segment(&s.p, WHITE, 2, 5.5, 12, 5.5, 0.5);
    for (int x = 3; x < 12; ++x) {
        EXPECT_EQ(255, alpha(s, x, 5)) << x;
        EXPECT_EQ(0, alpha(s, x, 4)) << x;
        EXPECT_EQ(0, alpha(s, x, 6)) << x;
    }
    Surface d(20, 10);
    widget::icon_dash(&d.p, WHITE, 0, 0, 10, 0.25);
    // At least 1 pixel thick, centred on the square's middle: 4.5 .. 5.5.
    EXPECT_EQ(0, alpha(d, 5, 3));
    EXPECT_NEAR(128, alpha(d, 5, 4), 1);
    EXPECT_NEAR(128, alpha(d, 5, 5), 1);
    EXPECT_EQ(0, alpha(d, 5, 6));
    EXPECT_EQ(0, alpha(d, 1, 4)) << "from 0.2 of the size";
    EXPECT_NEAR(128, alpha(d, 2, 4), 1);
    EXPECT_NEAR(128, alpha(d, 7, 4), 1);
    EXPECT_EQ(0, alpha(d, 8, 4)) << "over 0.6 of the size";
}

TEST(WidgetIcon, CheckMarkByProgress) {
    // A 40-pixel square: p1 (8.8, 20.8), p2 (16.8, 28.8), p3 (31.2, 11.2).
    struct Case {
        double t;
        bool first_half, second_half_of_first, second_stroke_start, second_stroke_end;
    } cases[] = {
        {0.0, false, false, false, false}, {0.18, true, false, false, false}, // half of the short stroke
        {0.36, true, true, false, false},  {0.68, true, true, true, false},   // and half of the long one
        {1.0, true, true, true, true},     {3.0, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Surface s(40, 40);
        widget::icon_check_progress(&s.p, WHITE, 0, 0, 40, 2, c.t);
        EXPECT_EQ(c.first_half, alpha(s, 10, 22) > 0);           // near p1
        EXPECT_EQ(c.second_half_of_first, alpha(s, 15, 27) > 0); // near p2 on the short stroke
        EXPECT_EQ(c.second_stroke_start, alpha(s, 20, 24) > 0);  // the long stroke's first quarter
        EXPECT_EQ(c.second_stroke_end, alpha(s, 30, 12) > 0);    // near p3
    }
    Surface full(40, 40), at_one(40, 40);
    widget::icon_check(&full.p, WHITE, 0, 0, 40, 2);
    widget::icon_check_progress(&at_one.p, WHITE, 0, 0, 40, 2, 1.0);
    EXPECT_EQ(full.bytes(), at_one.bytes());
}

TEST(WidgetIcon, TrianglesByDirection) {
    // Size 12: six rows (or columns) of widths 12, 10, 8, 6, 4, 2.
    auto row_width = [](Surface& s, int y) {
        int n = 0;
        for (int x = 0; x < s.c.width; ++x)
            n += s.get(x, y).a != 0;
        return n;
    };
    auto column_height = [](Surface& s, int x) {
        int n = 0;
        for (int y = 0; y < s.c.height; ++y)
            n += s.get(x, y).a != 0;
        return n;
    };
    struct Case {
        std::uint32_t direction;
        bool rows;
        std::vector<int> spans; // from the top (rows) or the left (columns)
    } cases[] = {
        {widget::POINT_DOWN, true, {12, 10, 8, 6, 4, 2, 0}},
        {widget::POINT_UP, true, {2, 4, 6, 8, 10, 12, 0}},
        {widget::POINT_LEFT, false, {2, 4, 6, 8, 10, 12, 0}},
        {widget::POINT_RIGHT, false, {12, 10, 8, 6, 4, 2, 0}},
        {77, false, {12, 10, 8, 6, 4, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        Surface s(16, 16);
        widget::icon_triangle(&s.p, c.direction, WHITE, 0, 0, 12);
        std::vector<int> got;
        for (int i = 0; i < 7; ++i)
            got.push_back(c.rows ? row_width(s, i) : column_height(s, i));
        EXPECT_EQ(c.spans, got);
    }
    Surface down(16, 16), chevron(16, 16), tiny(16, 16);
    widget::icon_triangle(&down.p, widget::POINT_DOWN, WHITE, 2, 3, 9);
    widget::icon_chevron_down(&chevron.p, WHITE, 2, 3, 9);
    EXPECT_EQ(down.bytes(), chevron.bytes());
    widget::icon_triangle(&tiny.p, widget::POINT_DOWN, WHITE, 2, 3, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(tiny.bytes().size(), 0), tiny.bytes()) << "size 1: no rows";
}

TEST(WidgetIcon, DotIsRound) {
    Surface s(20, 20);
    widget::icon_dot(&s.p, WHITE, 2, 2, 16);
    EXPECT_EQ(255, alpha(s, 10, 10));
    EXPECT_GT(alpha(s, 2, 10), 200);
    EXPECT_EQ(0, alpha(s, 2, 2)) << "no corner";
    EXPECT_EQ(0, alpha(s, 18, 10));
}

} // namespace

// Scroll views: which bars a content needs and the room they take, offsets
// kept in range, key commands, reveal, points into the content, the rubber
// band on the virtual clock, smooth-scroll targets, bar presses and thumb
// drags, the clip, and the thumbs and baselines of line lists.
#include <gtest/gtest.h>

#include <cmath>

#include "host/clock.h"
#include "ui_fixture.h"
#include "zel/draw/rect.h"
#include "zel/scene/scroll.h"
#include "zel/scene/widget.h"

namespace {

using scroll::ScrollState;
using uitest::Ui;

ScrollState view(double w, double h, double cw, double ch, std::int64_t thickness = 10) {
    ScrollState s{};
    s.bar_thickness = thickness;
    scroll::set_viewport(&s, 0, 0, w, h);
    scroll::set_content_size(&s, cw, ch);
    return s;
}

// A bar is needed when the content exceeds the visible size, and each bar takes its thickness from
// that size, so one bar can bring on the other. With 395 x 1000 in 400 x 400 the height needs a
// vertical bar, 390 is left for a width of 395, and the horizontal bar follows; the ranges are 395
// - 390 = 5 and 1000 - 390 = 610. A viewport 5 wide with a 10-pixel bar has a visible width of 0,
// not -5.
TEST(Scroll, BarsNeededAndTheRoomTheyTake) {
    struct Case {
        const char* name;
        double w, h, cw, ch;
        bool hbar, vbar;
        double visible_w, visible_h, max_x, max_y;
    } cases[] = {
        {"fits", 400, 400, 300, 300, false, false, 400, 400, 0, 0},
        {"wide only: the vertical bar stays away", 400, 400, 500, 300, true, false, 400, 390, 100, 0},
        {"tall makes it too wide", 400, 400, 395, 1000, true, true, 390, 390, 5, 610},
        {"tall, narrow enough", 400, 400, 390, 1000, false, true, 390, 400, 0, 600},
        {"wide makes it too tall", 400, 400, 500, 395, true, true, 390, 390, 110, 5},
        {"both", 400, 400, 900, 900, true, true, 390, 390, 510, 510},
        {"empty content", 400, 400, 0, 0, false, false, 400, 400, 0, 0},
        {"viewport thinner than its bar", 5, 400, 5, 1000, true, true, 0, 390, 5, 610},
    };
    for (const auto& c : cases) {
        const ScrollState s = view(c.w, c.h, c.cw, c.ch);
        // Both flags start as the opposite of the expected answer, so bars_needed has to write
        // both, false ones included.
        bool hb = !c.hbar, vb = !c.vbar;
        scroll::bars_needed(&s, &hb, &vb);
        EXPECT_EQ(c.hbar, hb) << c.name;
        EXPECT_EQ(c.vbar, vb) << c.name;
        EXPECT_EQ(c.visible_w, scroll::visible_w(&s)) << c.name;
        EXPECT_EQ(c.visible_h, scroll::visible_h(&s)) << c.name;
        EXPECT_EQ(c.max_x, scroll::max_x(&s)) << c.name;
        EXPECT_EQ(c.max_y, scroll::max_y(&s)) << c.name;
    }
    // A fresh state has no thickness: bars take no room.
    ScrollState bare = view(400, 400, 400, 1000, 0);
    EXPECT_TRUE(scroll::has_v_bar(&bare));
    EXPECT_EQ(400.0, scroll::visible_w(&bare));
}

TEST(Scroll, OffsetsStayInRangeAndFollowTheContent) {
    ScrollState s = view(400, 400, 1000, 1000);
    scroll::set_offset(&s, -30, 5000);
    EXPECT_EQ(0.0, scroll::offset_x(&s));
    EXPECT_EQ(610.0, scroll::offset_y(&s));
    // Positions are thousandths of the range, not pixels: 610 of 610 is 1000, and after the next
    // move 61 is 100 and 305 is 500.
    EXPECT_EQ(1000, scroll::v_position(&s));
    EXPECT_EQ(0, scroll::h_position(&s));
    scroll::scroll_by(&s, 61, -305);
    EXPECT_EQ(100, scroll::h_position(&s));
    EXPECT_EQ(500, scroll::v_position(&s));
    EXPECT_EQ(-61.0, scroll::content_x(&s));
    EXPECT_EQ(-305.0, scroll::content_y(&s));
    // Shrinking the content below the viewport sets both offsets back.
    scroll::set_content_size(&s, 100, 100);
    EXPECT_EQ(0.0, scroll::offset_x(&s));
    EXPECT_EQ(0.0, scroll::offset_y(&s));
    EXPECT_EQ(0, scroll::v_position(&s)); // no room to scroll
    EXPECT_EQ(1.0, scroll::v_thumb_ratio(&s));
    // Empty and negative content sizes give a thumb that fills its track, where a plain visible /
    // content would divide by zero or turn negative.
    scroll::set_content_size(&s, 0, -5);
    EXPECT_EQ(1.0, scroll::v_thumb_ratio(&s));
    EXPECT_EQ(1.0, scroll::h_thumb_ratio(&s));
}

TEST(Scroll, KeyCommands) {
    // Content 1000 high in a 400-high viewport, no horizontal bar.
    struct Case {
        std::uint32_t command;
        double from_y, y;
        bool changed;
    } cases[] = {
        {scroll::CMD_UP, 100, 76, true},
        {scroll::CMD_DOWN, 100, 124, true},
        {scroll::CMD_UP, 0, 0, false},
        {scroll::CMD_DOWN, 600, 600, false},
        {scroll::CMD_PAGE_UP, 500, 100, true},
        {scroll::CMD_PAGE_DOWN, 100, 500, true},
        {scroll::CMD_PAGE_DOWN, 300, 600, true},
        {scroll::CMD_TOP, 350, 0, true},
        {scroll::CMD_BOTTOM, 0, 600, true},
        {scroll::CMD_LEFT, 100, 100, false}, // nothing across
        {9, 100, 100, false},
        {0, 100, 100, false},
    };
    for (const auto& c : cases) {
        // A width of 390 just fits beside the 10-pixel vertical bar, so the visible height stays
        // 400 and the range is 600. Up and down move 24; a page moves the visible 400, so a page
        // down from 300 asks for 700 and is held at 600. The return value says whether the offset
        // moved, which is why up at 0 and the commands 9 and 0 give false.
        ScrollState s = view(400, 400, 390, 1000);
        scroll::set_offset(&s, 0, c.from_y);
        EXPECT_EQ(c.changed, scroll::key_command(&s, c.command)) << c.command << " from " << c.from_y;
        EXPECT_EQ(c.y, scroll::offset_y(&s)) << c.command << " from " << c.from_y;
        EXPECT_EQ(0.0, scroll::offset_x(&s));
    }
    ScrollState s = view(400, 400, 1000, 1000);
    scroll::set_offset(&s, 50, 40);
    EXPECT_TRUE(scroll::key_command(&s, scroll::CMD_RIGHT));
    EXPECT_EQ(74.0, scroll::offset_x(&s));
    EXPECT_TRUE(scroll::key_command(&s, scroll::CMD_BOTTOM));
    EXPECT_EQ(74.0, scroll::offset_x(&s)); // the bottom keeps the column
    EXPECT_EQ(610.0, scroll::offset_y(&s));
}

// The visible size is 390 both ways. A rectangle from 700 to 750 needs 750 - 390 = 360 to bring
// its bottom edge in. One 800 high cannot fit, so its top at 300 decides. One at 2000 would need
// 2010 - 390 = 1620 and gets the end of the range, 610.
TEST(Scroll, RevealScrollsTheLeastDistance) {
    struct Case {
        const char* name;
        double ox, oy, rx, ry, rw, rh;
        double x, y;
        bool changed;
    } cases[] = {
        {"already shown", 0, 100, 10, 150, 50, 50, 0, 100, false},
        {"below: bottom edges meet", 0, 0, 0, 700, 40, 50, 0, 360, true},
        {"above: top edges meet", 0, 500, 0, 200, 40, 50, 0, 200, true},
        {"taller than the view shows its top", 0, 0, 0, 300, 40, 800, 0, 300, true},
        {"right of the view", 0, 0, 700, 0, 100, 20, 410, 0, true},
        {"beyond the content is held at the end", 0, 0, 0, 2000, 10, 10, 0, 610, true},
    };
    for (const auto& c : cases) {
        ScrollState s = view(400, 400, 1000, 1000);
        scroll::set_offset(&s, c.ox, c.oy);
        EXPECT_EQ(c.changed, scroll::reveal(&s, c.rx, c.ry, c.rw, c.rh)) << c.name;
        EXPECT_EQ(c.x, scroll::offset_x(&s)) << c.name;
        EXPECT_EQ(c.y, scroll::offset_y(&s)) << c.name;
    }
}

TEST(Scroll, PointsIntoTheContent) {
    ScrollState s = view(400, 400, 1000, 1000);
    scroll::set_viewport(&s, 100, 50, 400, 400);
    s.edge_inset = 4;
    scroll::set_offset(&s, 30, 70);
    s.overscroll_y = 12; // not counted
    double cx = -1, cy = -1;
    // A content point is the given point less the viewport's origin plus the offset: 104 - 100 +
    // 30 = 34 and 54 - 50 + 70 = 74. The inset narrows the area that counts as inside but is not
    // subtracted.
    EXPECT_TRUE(scroll::to_content(&s, &cx, &cy, 104, 54));
    EXPECT_EQ(34.0, cx);
    EXPECT_EQ(74.0, cy);
    EXPECT_FALSE(scroll::to_content(&s, &cx, &cy, 103, 200)); // in the inset
    EXPECT_TRUE(scroll::to_content(&s, &cx, &cy, 485.5, 435.5));
    EXPECT_FALSE(scroll::to_content(&s, &cx, &cy, 486, 200)); // 100 + 390 - 4 is outside
    EXPECT_FALSE(scroll::to_content(&s, &cx, &cy, 200, 436));
}

// The rubber band runs on the clock the runner hands it: the overscroll
// does not spring back as time passes, only a later step releases it.
TEST(Scroll, RubberBandOnTheVirtualClock) {
    const auto now_ms = [] { return std::uint64_t(host::clock::monotonic_ns() / 1'000'000); };
    ScrollState s = view(400, 400, 390, 1000); // limit 0.3 * 400 = 120 down
    scroll::rubber_band(&s, now_ms(), 0, -10);
    EXPECT_EQ(0.0, scroll::overscroll_y(&s)) << "off: nothing";
    scroll::set_rubber_band(&s, true);
    scroll::rubber_band(&s, now_ms(), 0, -10);
    // From rest a pull counts half, so -10 gives -5. That half is then scaled by the share of the
    // 120 limit still left: the second -10 adds -10 * (1 - 5 / 120) * 0.5, about -4.79.
    EXPECT_EQ(-5.0, scroll::overscroll_y(&s));
    host::clock::advance_ns(16'000'000);
    scroll::rubber_band(&s, now_ms(), 0, -10);
    EXPECT_NEAR(-5 - 10 * (1 - 5.0 / 120) * 0.5, scroll::overscroll_y(&s), 1e-12);
    EXPECT_EQ(-scroll::overscroll_y(&s), scroll::content_y(&s));
    const double pulled = scroll::overscroll_y(&s);
    host::clock::advance_ns(5'000'000'000);
    EXPECT_EQ(pulled, scroll::overscroll_y(&s)) << "time alone releases nothing";
    scroll::rubber_band(&s, now_ms(), 0, 4);
    EXPECT_NEAR(pulled + 4, scroll::overscroll_y(&s), 1e-12) << "a move back releases one for one";
    // A release larger than the band holds loses the rest; it becomes neither scrolling nor a pull
    // the other way.
    scroll::rubber_band(&s, now_ms(), 0, 100);
    EXPECT_EQ(0.0, scroll::overscroll_y(&s)) << "crossing zero stops at zero";
    EXPECT_EQ(0.0, scroll::offset_y(&s)) << "the band moves the origin, not the offset";
    // Across: no room to scroll, so no band.
    scroll::rubber_band(&s, now_ms(), -50, 0);
    EXPECT_EQ(0.0, scroll::overscroll_x(&s));
    // At the bottom the band pulls the other way, and never past the limit.
    scroll::set_offset(&s, 0, 600);
    // The first step asks for 500 * 0.5 = 250 and is held at 120. No share of the limit is left
    // there, so the remaining steps must not creep past it.
    for (int i = 0; i < 200; ++i)
        scroll::rubber_band(&s, now_ms(), 0, 500);
    EXPECT_GT(scroll::overscroll_y(&s), 100.0);
    EXPECT_LE(scroll::overscroll_y(&s), 120.0);
    scroll::set_rubber_band(&s, false);
    EXPECT_EQ(0.0, scroll::overscroll_y(&s));
}

// A new pull starts only at an edge, but one already under way goes on even when neither edge flag
// is set: from -20, another -10 gives about -24.17. A move back counts in full and ends at zero:
// -20 + 5 = -15, while -20 + 100 stops at 0.
TEST(Scroll, RubberOneAxis) {
    struct Case {
        bool at_start, at_end;
        double over, delta, limit, want;
    } cases[] = {
        {true, false, 0, -10, 120, -5},
        {false, true, 0, 10, 120, 5},
        {false, false, 0, -10, 120, 0}, // in the middle: nothing to pull
        {false, false, -20, -10, 120, -20 - 10 * (1 - 20.0 / 120) * 0.5},
        {true, false, -20, 100, 120, 0},
        {true, false, -20, 5, 120, -15},
        {true, false, -120, -10, 120, -120}, // no resistance left
        {true, false, 0, -1000, 120, -120},  // clamped to the limit
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.want, scroll::rubber(c.at_start, c.at_end, c.over, c.delta, c.limit), 1e-12)
            << c.over << " " << c.delta;
}

TEST(Scroll, SmoothTargetAccumulatesWithoutMoving) {
    ScrollState s = view(400, 400, 390, 1000);
    scroll::set_offset(&s, 0, 100);
    scroll::set_target(&s, 0, 0, 72);
    EXPECT_EQ(1u, s.target_pending);
    EXPECT_EQ(172.0, s.target_y);
    EXPECT_EQ(-1, s.target_tag);
    // A new step adds to the target still pending, not to the current offset: 172 + 1000 = 1172,
    // held at 600. Counting from the offset of 100 would lose the earlier 72.
    scroll::set_target(&s, 0, 0, 1000);
    EXPECT_EQ(600.0, s.target_y); // from the pending target, kept in range
    EXPECT_EQ(100.0, scroll::offset_y(&s));
    scroll::scroll_by(&s, 0, 1);
    EXPECT_EQ(0u, s.target_pending) << "moving the offset ends the target";
}

// A 400 x 400 view of 1000 x 1000 content with 10-pixel bars: the vertical
// bar at x 390..400, y 0..390; thumb fraction 390 / 1000.
TEST(Scroll, BarsPressAndDrag) {
    Ui u(8, 8);
    ScrollState s = view(400, 400, 1000, 1000);
    // The bar's near edge belongs to it, so 390 hits and 389.9 does not. The 10 x 10 corner where
    // the two bars would meet belongs to neither.
    EXPECT_EQ(std::uint32_t(scroll::AXIS_VERTICAL), scroll::bar_at(&s, 390, 0));
    EXPECT_EQ(std::uint32_t(scroll::AXIS_NONE), scroll::bar_at(&s, 389.9, 10));
    EXPECT_EQ(std::uint32_t(scroll::AXIS_NONE), scroll::bar_at(&s, 395, 390)); // the corner
    EXPECT_EQ(std::uint32_t(scroll::AXIS_HORIZONTAL), scroll::bar_at(&s, 0, 395));

    element::Element bar;
    scroll::bar_element(&bar, &s, true, 0);
    EXPECT_EQ(std::uint32_t(element::scroll_bar), bar.kind);
    EXPECT_EQ(390.0, bar.x);
    EXPECT_EQ(390.0, bar.h);
    EXPECT_EQ(390.0, bar.extent_h);
    EXPECT_EQ(0.0, bar.extent_w);
    ScrollState fits = view(400, 400, 100, 100);
    scroll::bar_element(&bar, &fits, true, 500);
    EXPECT_EQ(0.0, bar.w);
    EXPECT_EQ(0, bar.value);

    // L = 386, thumb 386 * 0.39 = 150.54; travel 386 - 150.54.
    const double travel = 386 - 386 * 0.39;
    EXPECT_NEAR(travel, scroll::thumb_travel(&u.ctx, &s, scroll::AXIS_VERTICAL), 1e-9);
    rect::Rect t;
    scroll::thumb_rect(&t, &u.ctx, &s, scroll::AXIS_VERTICAL);
    // The 2-pixel thumb is centred in the bar, 390 + (10 - 2) / 2 = 394. It starts 2 below the
    // top, and its length of 150.54 is rounded to 151.
    EXPECT_EQ(394, t.x);
    EXPECT_EQ(2, t.y);
    EXPECT_EQ(2, t.w);
    EXPECT_EQ(151, t.h);

    // Below the thumb pages down; the thumb then lies above the point.
    EXPECT_TRUE(scroll::press(&u.ctx, &s, 395, 300));
    EXPECT_EQ(390.0, scroll::offset_y(&s));
    EXPECT_EQ(std::uint32_t(scroll::AXIS_NONE), scroll::drag_axis(&s));
    EXPECT_TRUE(scroll::press(&u.ctx, &s, 395, 3));
    EXPECT_EQ(0.0, scroll::offset_y(&s));
    EXPECT_FALSE(scroll::press(&u.ctx, &s, 100, 100));

    // On the thumb: a drag whose pointer moves by the travel crosses the range.
    s.target_pending = 1;
    EXPECT_TRUE(scroll::press(&u.ctx, &s, 395, 20));
    EXPECT_EQ(0u, s.target_pending);
    EXPECT_EQ(std::uint32_t(scroll::AXIS_VERTICAL), scroll::drag_axis(&s));
    EXPECT_TRUE(scroll::drag(&u.ctx, &s, 395, 20 + travel / 2));
    EXPECT_NEAR(305.0, scroll::offset_y(&s), 1e-9);
    EXPECT_FALSE(scroll::drag(&u.ctx, &s, 0, 20 + travel / 2)) << "the other axis does not count";
    EXPECT_TRUE(scroll::drag(&u.ctx, &s, 395, 20 + travel * 3));
    EXPECT_EQ(610.0, scroll::offset_y(&s));
    scroll::end_drag(&s);
    EXPECT_FALSE(scroll::drag(&u.ctx, &s, 395, 20));

    // A horizontal drag.
    scroll::set_offset(&s, 0, 0);
    EXPECT_TRUE(scroll::press(&u.ctx, &s, 20, 395));
    EXPECT_EQ(std::uint32_t(scroll::AXIS_HORIZONTAL), scroll::drag_axis(&s));
    // The pointer leaves the bar, its y going from 395 to 0, yet the drag goes on: the axis was
    // fixed by the press, and only x counts now.
    EXPECT_TRUE(scroll::drag(&u.ctx, &s, 20 + travel, 0));
    EXPECT_NEAR(610.0, scroll::offset_x(&s), 1e-9);
}

TEST(Scroll, ClipAndBarsPaint) {
    Ui u(120, 120);
    u.ground(palette::window_bg);
    ScrollState s = view(100, 100, 300, 300);
    scroll::set_viewport(&s, 10, 10, 100, 100);
    s.edge_inset = 5;
    // The clip is the visible area less the inset on each side, from 10 + 5 = 15 up to 10 + 90 - 5
    // = 95, so a fill of the whole surface blackens only 15 to 94. The pop has to follow, or
    // paint_bars below would be clipped too and its bars lie outside.
    ASSERT_TRUE(scroll::push_clip(&u.ctx, &s));
    painter::fill_rect(&u.p, 0x000000, 0, 0, 120, 120);
    scroll::pop_clip(&u.ctx, &s);
    const uitest::Px black{0, 0, 0, 255};
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(14, 50));
    EXPECT_EQ(black, u.get(15, 15));
    EXPECT_EQ(black, u.get(94, 94)); // 10 + 90 - 5 is the end
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(95, 50));
    u.ground(palette::window_bg);
    scroll::paint_bars(&u.ctx, &s);
    // Both thumbs, thin, centred in their 10-pixel bars, the track not drawn.
    const uitest::Px thumb = u.role_px(palette::text_secondary);
    EXPECT_EQ(thumb, u.get(104, 30));
    EXPECT_EQ(thumb, u.get(30, 104));
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(101, 30));
    EXPECT_EQ(u.role_px(palette::window_bg), u.get(104, 80)); // below the thumb
}

TEST(Scroll, ListThumbsAndBaselines) {
    EXPECT_EQ(24u, scroll::thumb_length(200, 10, 100, 24)); // 20 raised to 24
    EXPECT_EQ(88u, scroll::thumb_offset(200, 24, 45, 100, 10));
    EXPECT_EQ(200u, scroll::thumb_length(200, 10, 0, 24));
    EXPECT_EQ(200u, scroll::thumb_length(200, 10, 5, 24));
    EXPECT_EQ(30u, scroll::thumb_length(30, 10, 100, 40)); // the minimum is capped at the track
    EXPECT_EQ(0u, scroll::thumb_offset(200, 24, 45, 10, 10));
    EXPECT_EQ(14u, scroll::baseline_y(0, 20, 14));
    EXPECT_EQ(114u, scroll::baseline_y(100, 20, 14));
    // Track times visible count does not fit in 64 bits here, although the answer is only half the
    // track.
    EXPECT_EQ(~0ull / 4, scroll::thumb_length(~0ull / 2, 1ull << 62, 1ull << 63, 0)) << "no overflow";

    Ui u(60, 220);
    const uitest::Px ground{0, 0, 0, 255}, white{255, 255, 255, 255};
    u.fill(ground);
    scroll::draw_list_thumb(&u.p, 100, 10, 45, 0xFFFFFF, false, 0, 10, 60, 200, 1);
    // x = 60 - 4 - 2 = 54, y = 10 + 88, 4 x 24.
    const uitest::Ink k = uitest::ink(u, ground);
    EXPECT_EQ(54, k.x0);
    EXPECT_EQ(57, k.x1);
    EXPECT_EQ(98, k.y0);
    EXPECT_EQ(121, k.y1);
    EXPECT_EQ(white, u.get(55, 110));
    u.fill(ground);
    scroll::draw_list_thumb(&u.p, 10, 10, 0, 0xFFFFFF, true, 0, 0, 60, 200, 1);
    // The ground is not refilled between the two calls, so the one check covers both: a visible
    // count of 0 draws no thumb either.
    scroll::draw_list_thumb(&u.p, 10, 0, 0, 0xFFFFFF, true, 0, 0, 60, 200, 1);
    EXPECT_FALSE(uitest::ink(u, ground).any()) << "everything visible: no thumb";
}

} // namespace

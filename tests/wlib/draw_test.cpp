// The bar's drawing interface: radii by role and their trace, panels,
// pills and their fallbacks when the drawing table refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core_fixture.h"
#include "record_bridge.h"
#include "sys/theme.h"

namespace {

using namespace wlibtest;

using BarDraw = Core;

// Types 1 to 3 read their own theme metric and type 4 is the constant; 0 and 5 lie outside that
// range and give radius 0.
TEST_F(BarDraw, RadiusOfEachType) {
    start();
    // Three different values, so a type reading the wrong metric shows up as a mismatch.
    use_shape("radius_panel=8\nradius_button=6\nradius_input=4\n");
    struct Case {
        u64 type, radius;
    } cases[] = {{0, 0}, {1, 8}, {2, 6}, {3, 4}, {4, wlib::PILL_RADIUS}, {5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.radius, wlib::radius_of_type(c.type)) << c.type;
    EXPECT_STREQ("tafel", wlib::role_type_name(wlib::ROLE_PANEL));
    // 13 and 99 share one name: a role without a name of its own falls back to it.
    EXPECT_STREQ("leiste", wlib::role_type_name(13));
    EXPECT_STREQ("leiste", wlib::role_type_name(99));
}

// In a trace line "rolle" carries the radius type and "typ" the role's name. The traced r is held
// to half the shorter side, while the returned radius is not: a pill of 100 by 30 returns
// PILL_RADIUS but traces 30 / 2 = 15.
TEST_F(BarDraw, RadiusTraceOncePerRoleAndTypeAtMost64Lines) {
    start({"/etc/uitrace"});
    use_shape("radius_panel=8\nradius_input=4\n");
    wlib::radius_trace_reset();
    capture();
    EXPECT_EQ(wlib::PILL_RADIUS, wlib::role_radius(wlib::ROLE_PANEL, wlib::RADIUS_PILL, 100, 30));
    EXPECT_EQ("wlib: radius rolle=4 r=15 typ=tafel\n", captured());

    wlib::radius_trace_reset();
    capture();
    RecordBridge rb;
    wlib::draw_panel(0, 0, 40, 20, wlib::RADIUS_PANEL, 0, 0xFFFFFF, 0);
    // Same role and type as the panel before, so it adds no line. The pill below is traced as type
    // 3 with r=4, since half its height, 5, does not cut the metric.
    wlib::draw_panel(0, 30, 40, 20, wlib::RADIUS_PANEL, 0, 0xFFFFFF, 0);
    wlib::draw_pill(0, 60, 40, 10, 0x00FF00);
    EXPECT_EQ("wlib: radius rolle=1 r=8 typ=tafel\nwlib: radius rolle=3 r=4 typ=bahn\n", captured());

    // A role asking with another type each time is traced each time, up to 64.
    wlib::radius_trace_reset();
    capture();
    // The types alternate 1, 2, 1, 2 for one role. Only the type last asked for can be what is
    // compared, because a memory of all pairs seen would give two lines instead of 64.
    for (u64 i = 0; i < 70; ++i)
        wlib::role_radius(wlib::ROLE_BUTTON, 1 + i % 2, 10, 10);
    std::string out = captured();
    EXPECT_EQ(64, std::count(out.begin(), out.end(), '\n'));
    // The next pass starts over.
    wlib::radius_trace_reset();
    capture();
    // The loop ended on type 2 (i = 69), so type 1 is due a line and only the used-up limit could
    // hold it back. The reset must clear that count too. The metric 8 is cut to 10 / 2 = 5.
    wlib::role_radius(wlib::ROLE_BUTTON, 1, 10, 10);
    EXPECT_EQ("wlib: radius rolle=1 r=5 typ=knopf\n", captured());
}

TEST_F(BarDraw, RadiusTraceGateAndTheBridgeLog) {
    start(); // no /etc/uitrace: the library does not trace
    RecordBridge rb;
    capture();
    wlib::radius_trace_reset();
    wlib::role_radius(wlib::ROLE_PANEL, 1, 10, 10);
    EXPECT_EQ("", captured());
    // The first radius asked for tests the marker file and hands the answer, here false, to the
    // bridge.
    ASSERT_EQ(1u, recorder().radius_log.size());
    EXPECT_FALSE(recorder().radius_log[0]);
    // Tested once: the file appearing later changes nothing.
    root_.put("/etc/uitrace", "");
    EXPECT_FALSE(wlib::radius_trace_on());

    // Found at the first test (the library itself not tracing): the
    // bridge's radius log goes on and every later call traces.
    wlib::reset();
    // The order matters: the marker must be gone while the library starts, so that it does not
    // trace, and back before the first radius test finds it.
    root_.remove("/etc/uitrace");
    start();
    root_.put("/etc/uitrace", "");
    recorder().radius_log.clear();
    EXPECT_TRUE(wlib::radius_trace_on());
    ASSERT_EQ(1u, recorder().radius_log.size());
    EXPECT_TRUE(recorder().radius_log[0]);
    // The answer is kept, so removing the marker does not stop the trace.
    root_.remove("/etc/uitrace");
    EXPECT_TRUE(wlib::radius_trace_on());
}

TEST_F(BarDraw, PanelShadowAndFallbacks) {
    start();
    use_shape("radius_panel=8\nborder=2\nshadow=40\nshadow_r=6\n");
    RecordBridge rb;
    // Level 0 asks for no shadow. The border width reaches the bridge from the theme metric, the
    // border colour from the last argument.
    wlib::draw_panel(10, 10, 50, 30, wlib::RADIUS_PANEL, 0, 0xEEEEEE, 0x888888);
    EXPECT_TRUE(recorder().of("soft_shadow").empty());
    ASSERT_EQ(1u, recorder().of("fill_panel").size());
    Call p = recorder().of("fill_panel")[0];
    EXPECT_EQ(8u, p.radius);
    EXPECT_EQ(2u, p.extra);
    EXPECT_EQ(0x888888u, p.other);

    // The recorder accumulates calls, so it is emptied before each new count.
    recorder().calls.clear();
    wlib::draw_panel(10, 10, 50, 30, wlib::RADIUS_PANEL, 3, 0xEEEEEE, 0);
    ASSERT_EQ(1u, recorder().of("soft_shadow").size());
    Call s = recorder().of("soft_shadow")[0];
    EXPECT_EQ(theme::shadow_strength(3), s.extra);
    EXPECT_EQ(theme::shadow_radius(3), u64(s.other));
    EXPECT_EQ(u32(theme::colour(theme::SHADOW)), s.colour);

    // Refused: framed with a border, plain without.
    recorder().calls.clear();
    // With the panel call refused, each of the two draws below must land in a different fallback,
    // hence one call of each kind.
    recorder().refuse_panel = true;
    wlib::draw_panel(10, 10, 50, 30, wlib::RADIUS_PANEL, 0, 0xEEEEEE, 0x888888);
    wlib::draw_panel(10, 10, 50, 30, wlib::RADIUS_PANEL, 0, 0xEEEEEE, 0);
    ASSERT_EQ(1u, recorder().of("framed_round_rect").size());
    EXPECT_EQ(0x888888u, recorder().of("framed_round_rect")[0].other);
    EXPECT_EQ(1u, recorder().of("fill_round_rect").size());

    // A theme without shadow strength draws none at any level.
    use_shape("radius_panel=8\nshadow=0\nshadow_r=6\n");
    recorder().calls.clear();
    wlib::draw_panel(10, 10, 50, 30, wlib::RADIUS_PANEL, 3, 0xEEEEEE, 0);
    EXPECT_TRUE(recorder().of("soft_shadow").empty());
}

TEST_F(BarDraw, PillRadiusHeldToHalfItsHeight) {
    start();
    use_shape("radius_input=8\n");
    RecordBridge rb;
    // Height 9 gives 9 / 2 = 4, below the metric 8. Height 30 would allow 15, so the metric
    // stands.
    wlib::draw_pill(0, 0, 40, 9, 0x112233);
    wlib::draw_pill(0, 20, 40, 30, 0x112233);
    ASSERT_EQ(2u, recorder().of("fill_panel").size());
    EXPECT_EQ(4u, recorder().of("fill_panel")[0].radius);
    EXPECT_EQ(8u, recorder().of("fill_panel")[1].radius);
    // The fallback must get the radius already held to 4, not the theme's 8.
    recorder().refuse_panel = true;
    wlib::draw_pill(0, 0, 40, 9, 0x112233);
    ASSERT_EQ(1u, recorder().of("fill_round_rect").size());
    EXPECT_EQ(4u, recorder().of("fill_round_rect")[0].radius);
}

TEST_F(BarDraw, RectFallsBackAndTextUsesTheThemeSizes) {
    start();
    RecordBridge rb;
    recorder().refuse_square = true;
    wlib::fill_rect(1, 2, 3, 4, 0xABCDEF);
    ASSERT_EQ(1u, recorder().of("fill_rect").size());
    EXPECT_EQ(0xABCDEFu, recorder().of("fill_rect")[0].colour);
    // The sized calls take a text role instead of pixels and must agree with font 0 at the size
    // the theme gives that role.
    for (int role : {theme::TEXT_SMALL, theme::TEXT_BODY, theme::TEXT_LARGE}) {
        u64 px = theme::font_px(role);
        EXPECT_EQ(wlib::text_width(0, px, "12:45", 5), wlib::text_width_sized("12:45", 5, u64(role)));
        EXPECT_EQ(wlib::text_ascent(0, px), wlib::text_ascent_sized(u64(role)));
    }
}

} // namespace

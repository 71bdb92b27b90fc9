// The bar's geometry: the band along each edge of its screen at every UI
// scale, the auto-hidden strip, and applying it to the window server in
// its order (resize, move, strut, layer), with the work area handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/calls.h"
#include "bar_fixture.h"

namespace {

using bartest::i64;
using bartest::u64;
using taskbar::Rect;

// Gives a bare yes or no, so a failing check does not show the values; that is why many callers
// stream str() of the actual rect after it.
bool same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Position first, then size: the bottom bar at scale 1 reads "0,1050 1920x30".
std::string str(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

// Adds nothing to bartest::Bar; it gives the tests below their suite name.
class Geometry : public bartest::Bar {};

TEST_F(Geometry, EdgeBandsAtEveryScale) {
    // The default theme's bar is 30 x scale high, a side bar 104 x scale
    // wide (the width setting counts logical pixels).
    struct Case {
        int scale;
        Rect head; // w 0: the whole 1920 x 1080 screen
        u64 edge;
        // bar is expected of bar_rect() in both states and of window_rect() while the bar is
        // shown; hidden is what window_rect() shrinks to once the bar is hidden.
        Rect bar, hidden;
    };
    const Rect whole{0, 0, 0, 0};
    // A far edge is the head's end less the thickness. Scale 3 on the right: 3 x 104 = 312, so x =
    // 1920 - 312 = 1608. On the head at 0,1080 of 1366 x 768 at scale 2, the bottom bar starts at
    // 1080 + 768 - 60 = 1788. The hidden strip is 2 pixels at every scale and lies on the screen's
    // outer edge, so on the bottom it starts at 1080 - 2 = 1078.
    const Case cases[] = {
        {1, whole, taskbar::EDGE_BOTTOM, {0, 1050, 1920, 30}, {0, 1078, 1920, 2}},
        {1, whole, taskbar::EDGE_TOP, {0, 0, 1920, 30}, {0, 0, 1920, 2}},
        {1, whole, taskbar::EDGE_LEFT, {0, 0, 104, 1080}, {0, 0, 2, 1080}},
        {1, whole, taskbar::EDGE_RIGHT, {1816, 0, 104, 1080}, {1918, 0, 2, 1080}},
        {2, whole, taskbar::EDGE_BOTTOM, {0, 1020, 1920, 60}, {0, 1078, 1920, 2}},
        {2, whole, taskbar::EDGE_TOP, {0, 0, 1920, 60}, {0, 0, 1920, 2}},
        {2, whole, taskbar::EDGE_LEFT, {0, 0, 208, 1080}, {0, 0, 2, 1080}},
        {2, whole, taskbar::EDGE_RIGHT, {1712, 0, 208, 1080}, {1918, 0, 2, 1080}},
        {3, whole, taskbar::EDGE_BOTTOM, {0, 990, 1920, 90}, {0, 1078, 1920, 2}},
        {3, whole, taskbar::EDGE_RIGHT, {1608, 0, 312, 1080}, {1918, 0, 2, 1080}},
        {4, whole, taskbar::EDGE_BOTTOM, {0, 960, 1920, 120}, {0, 1078, 1920, 2}},
        {4, whole, taskbar::EDGE_TOP, {0, 0, 1920, 120}, {0, 0, 1920, 2}},
        {4, whole, taskbar::EDGE_LEFT, {0, 0, 416, 1080}, {0, 0, 2, 1080}},
        // A second screen right of the first, and one below it.
        {1, {1920, 0, 1280, 1024}, taskbar::EDGE_TOP, {1920, 0, 1280, 30}, {1920, 0, 1280, 2}},
        {1, {1920, 0, 1280, 1024}, taskbar::EDGE_RIGHT, {3096, 0, 104, 1024}, {3198, 0, 2, 1024}},
        {2, {0, 1080, 1366, 768}, taskbar::EDGE_BOTTOM, {0, 1788, 1366, 60}, {0, 1846, 1366, 2}},
        {2, {0, 1080, 1366, 768}, taskbar::EDGE_LEFT, {0, 1080, 208, 768}, {0, 1080, 2, 768}},
        // An edge the bar does not know is laid out as the bottom.
        {1, whole, 7, {0, 1050, 1920, 30}, {0, 1078, 1920, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " edge " + std::to_string(c.edge) + " head " +
                     str(c.head));
        // The loop hides the bar at its end and does not show it again itself. The window_rect()
        // check of the next case relies on machine() or bar_at() to do that.
        machine(1920, 1080, c.scale);
        taskbar::set_head_rect(c.head);
        bar_at(c.edge);
        EXPECT_TRUE(same(c.bar, taskbar::bar_rect())) << str(taskbar::bar_rect());
        EXPECT_TRUE(same(c.bar, taskbar::window_rect())) << str(taskbar::window_rect());
        // The thickness is the shorter side, which holds because the bars in this table are all
        // longer than they are thick: 1920 x 60 gives 60, 208 x 1080 gives 208.
        EXPECT_EQ(u64(c.bar.w < c.bar.h ? c.bar.w : c.bar.h), taskbar::thickness());
        // The unknown edge 7 has to come out as not vertical too, in keeping with its layout as a
        // bottom bar.
        EXPECT_EQ(c.edge == taskbar::EDGE_LEFT || c.edge == taskbar::EDGE_RIGHT, taskbar::vertical());
        taskbar::set_shown(false);
        // The returned rect is not used. The call follows the change of the shown state, and
        // window_rect() is then expected to be the strip.
        taskbar::visible_rect();
        EXPECT_TRUE(same(c.hidden, taskbar::window_rect())) << str(taskbar::window_rect());
        EXPECT_TRUE(same(c.bar, taskbar::bar_rect())); // the bar itself stays
    }
}

TEST_F(Geometry, ThicknessFollowsTheSettingOfTheEdge) {
    // Two different values, so that a mix-up of height and width shows. Top and bottom take the
    // height, left and right the width.
    taskbar::config().height = 40;
    taskbar::config().width = 72;
    EXPECT_EQ(40u, taskbar::thickness_of(taskbar::EDGE_BOTTOM));
    EXPECT_EQ(40u, taskbar::thickness_of(taskbar::EDGE_TOP));
    EXPECT_EQ(72u, taskbar::thickness_of(taskbar::EDGE_LEFT));
    EXPECT_EQ(72u, taskbar::thickness_of(taskbar::EDGE_RIGHT));
    bar_at(taskbar::EDGE_BOTTOM);
    // 1080 - 40 = 1040: the bar grows up from the screen's bottom.
    EXPECT_TRUE(same({0, 1040, 1920, 40}, taskbar::bar_rect()));
    // The difference stops at 0 instead of wrapping round, so 3 - 5 gives 0.
    EXPECT_EQ(0u, taskbar::sub_sat(3, 5));
    EXPECT_EQ(2u, taskbar::sub_sat(5, 3));
    EXPECT_EQ(0u, taskbar::sub_sat(5, 5));
}

// The geometry's calls on the bar window, in the log's order.
struct Call {
    u64 number;
    // The meaning depends on the call. a1 is the window in all four; a2 is the packed size or
    // position, the strut's edge or the attribute; a3 is the strut's size or the attribute's
    // value.
    u64 a1, a2, a3;
};
// Picks four kinds of call out of the gateway's log and keeps their order, so other calls between
// them do not disturb the count. It filters neither by window nor by attribute; a caller that
// cares has to check a1 and a2. The log must have been enabled before the code under test runs.
std::vector<Call> geometry_calls() {
    std::vector<Call> out;
    for (std::size_t i = 0; i < host::gateway::log_size(); ++i) {
        const host::gateway::LoggedCall* c = host::gateway::log_at(i);
        if (c->number == kabi::SYS_WINDOW_RESIZE || c->number == kabi::SYS_WINDOW_MOVE ||
            c->number == kabi::SYS_WINDOW_SET_STRUT || c->number == kabi::SYS_WINDOW_SET_ATTR)
            out.push_back({c->number, c->a[0], c->a[1], c->a[2]});
    }
    return out;
}

// What one popup callback received: how often it was called, and the last area.
struct Sink {
    int calls = 0;
    taskbar::WorkArea area{};
};
// At file scope because the callbacks are lambdas without captures and cannot reach a test's
// locals.
Sink g_qs, g_notifc;

TEST_F(Geometry, ApplyResizesMovesReservesAndLayersInOrder) {
    ASSERT_TRUE(open_bar());
    const u64 win = taskbar::window_id();
    g_qs = {};
    g_notifc = {};
    // The new Sink is built from the old count before it replaces it, so the count goes up while
    // the area is overwritten.
    taskbar::set_qs_anchor([](const taskbar::WorkArea& a) { g_qs = {g_qs.calls + 1, a}; });
    taskbar::set_notifc_geometry([](const taskbar::WorkArea& a) { g_notifc = {g_notifc.calls + 1, a}; });
    taskbar::g.trace.on = true;

    struct Case {
        const char* what;
        u64 edge, autohide, ontop;
        bool shown;
        Rect window;
        // strut is the room reserved at the edge, which follows auto-hide and not the shown state:
        // 2 for both auto-hide cases, the full thickness for the others.
        u64 strut, layer;
        Rect area; // what the popups get: the work area clear of the bar
    };
    constexpr u64 BOTTOM = taskbar::EDGE_BOTTOM, TOP = taskbar::EDGE_TOP, RIGHT = taskbar::EDGE_RIGHT;
    const u64 ON_TOP = wm::LAYER_TOP, NORMAL = wm::LAYER_NORMAL;
    const Case cases[] = {
        {"bottom", BOTTOM, 0, 1, true, {0, 1050, 1920, 30}, 30, ON_TOP, {0, 0, 1920, 1050}},
        {"right, normal layer", RIGHT, 0, 0, true, {1816, 0, 104, 1080}, 104, NORMAL, {0, 0, 1816, 1080}},
        // With auto-hide the strut is the strip's also while the bar is
        // shown; the popups still stand clear of the whole bar.
        {"auto-hide, shown", TOP, 1, 1, true, {0, 0, 1920, 30}, 2, ON_TOP, {0, 30, 1920, 1050}},
        {"auto-hidden", BOTTOM, 1, 1, false, {0, 1078, 1920, 2}, 2, ON_TOP, {0, 0, 1920, 1050}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets auto-hide, layer, edge and shown state itself, so nothing is carried over
        // from the case before.
        taskbar::config().autohide = c.autohide;
        taskbar::config().ontop = c.ontop;
        bar_at(c.edge);
        taskbar::set_shown(c.shown);
        // Cleared after the setup and enabled just for the one apply, so calls made by the setup
        // cannot spoil the count of four.
        host::gateway::log_clear();
        host::gateway::log_enable(true);
        testing::internal::CaptureStdout();
        taskbar::geometry_apply();
        const std::string out = testing::internal::GetCapturedStdout();
        host::gateway::log_enable(false);

        EXPECT_TRUE(same(c.window, taskbar::window_rect())) << str(taskbar::window_rect());
        EXPECT_FALSE(taskbar::resize_failed());
        const std::vector<Call> calls = geometry_calls();
        // An ASSERT, since the checks below index calls[0] to calls[3] and would read past the end
        // of a shorter list.
        ASSERT_EQ(4u, calls.size());
        EXPECT_EQ(kabi::SYS_WINDOW_RESIZE, calls[0].number);
        EXPECT_EQ(win, calls[0].a1);
        // Width and height travel in one argument; the move packs x and y the same way.
        EXPECT_EQ(kabi::pack(u64(c.window.w), u64(c.window.h)), calls[0].a2);
        EXPECT_EQ(kabi::SYS_WINDOW_MOVE, calls[1].number);
        EXPECT_EQ(win, calls[1].a1);
        EXPECT_EQ(kabi::pack(u64(c.window.x), u64(c.window.y)), calls[1].a2);
        EXPECT_EQ(kabi::SYS_WINDOW_SET_STRUT, calls[2].number);
        EXPECT_EQ(win, calls[2].a1);
        EXPECT_EQ(c.edge, calls[2].a2);
        EXPECT_EQ(c.strut, calls[2].a3);
        EXPECT_EQ(kabi::SYS_WINDOW_SET_ATTR, calls[3].number);
        EXPECT_EQ(win, calls[3].a1);
        EXPECT_EQ(u64(wm::ATTR_LAYER), calls[3].a2);
        EXPECT_EQ(c.layer, calls[3].a3);

        // The server holds what was traced.
        const host::wserver::Info info = host::wserver::info(win);
        // Read back from the window server, so a call that was logged but had no effect would fail
        // here.
        EXPECT_EQ(c.window.x, info.x);
        EXPECT_EQ(c.window.y, info.y);
        EXPECT_EQ(c.window.w, info.w);
        EXPECT_EQ(c.window.h, info.h);
        EXPECT_EQ(int(c.edge), info.strut_edge);
        EXPECT_EQ(int(c.strut), info.strut_size);
        EXPECT_EQ(int(c.layer), info.layer);
        // The whole output must match: one line for the resize and one for the strut, and nothing
        // for the move or the layer.
        const std::string traced = "taskbar: size w=" + std::to_string(c.window.w) +
                                   " h=" + std::to_string(c.window.h) +
                                   " rc=0\ntaskbar: strut edge=" + std::to_string(c.edge) +
                                   " size=" + std::to_string(c.strut) + " rc=0\n";
        EXPECT_EQ(traced, out);

        // Both popups got the work area the server reports after the
        // strut, clear of the bar.
        for (const Sink* s : {&g_qs, &g_notifc}) {
            EXPECT_EQ(c.edge, s->area.edge);
            EXPECT_TRUE(same(c.area, {s->area.x, s->area.y, s->area.w, s->area.h}))
                << str({s->area.x, s->area.y, s->area.w, s->area.h});
        }
    }
    // Four cases, and one call per popup for each apply.
    EXPECT_EQ(4, g_qs.calls);
    EXPECT_EQ(4, g_notifc.calls);
}

// The popups' room on two monitors side by side, 1280 x 720 each: the
// server's work area spans both (less every strut on the whole screen's
// edges), the popups keep to the bar's monitor and off the bar.
TEST_F(Geometry, PopupAreaIsTheBarsMonitorClearOfTheBar) {
    machine(2560, 720, 1);
    ASSERT_TRUE(open_bar());
    struct Case {
        const char* what;
        Rect head;
        u64 edge;
        Rect area;
    };
    // The bar's thickness comes off its own monitor: left of the second gives x = 1280 + 104 =
    // 1384 and w = 1280 - 104 = 1176. The two side bars stand at the seam x = 1280, which is no
    // edge of the whole screen, so the strut alone does not account for their areas.
    const Case cases[] = {
        {"bottom of the first", {0, 0, 1280, 720}, taskbar::EDGE_BOTTOM, {0, 0, 1280, 690}},
        {"right of the first", {0, 0, 1280, 720}, taskbar::EDGE_RIGHT, {0, 0, 1176, 720}},
        {"left of the second", {1280, 0, 1280, 720}, taskbar::EDGE_LEFT, {1384, 0, 1176, 720}},
        {"top of the second", {1280, 0, 1280, 720}, taskbar::EDGE_TOP, {1280, 30, 1280, 690}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        taskbar::set_head_rect(c.head);
        bar_at(c.edge);
        // Comes before popup_area(), because the strut has to be at the server before its work
        // area is asked for.
        taskbar::geometry_apply();
        const taskbar::WorkArea a = taskbar::popup_area();
        EXPECT_EQ(c.edge, a.edge);
        EXPECT_TRUE(same(c.area, {a.x, a.y, a.w, a.h})) << str({a.x, a.y, a.w, a.h});
    }
}

// A popup beside the bar: off it on its screen side, at the caller's
// place along it, moved onto the bar's monitor. The anchors are a clock
// field; along is where a calendar of 296 x 350 puts its right edge (or,
// on a side bar, its bottom) at the anchor's.
TEST_F(Geometry, PlaceBesideTheBar) {
    struct Case {
        const char* what;
        u64 edge;
        Rect head, bar, anchor;
        // The expected top left corner of the popup.
        i64 x, y;
    };
    constexpr u64 B = taskbar::EDGE_BOTTOM, T = taskbar::EDGE_TOP, L = taskbar::EDGE_LEFT,
                  R = taskbar::EDGE_RIGHT;
    // low is 300 high, less than the popup's 350, so the popup cannot fit there at all.
    const Rect screen{0, 0, 1920, 1080}, second{1920, 0, 1280, 1024}, low{0, 0, 1920, 300};
    const Rect bottom{0, 1040, 1920, 40}, top{0, 0, 1920, 46}, left{0, 0, 104, 1080},
        right{1816, 0, 104, 1080};
    const Rect second_bottom{1920, 984, 1280, 40}, second_right{3096, 0, 104, 1024},
        low_bottom{0, 260, 1920, 40};
    // First case: x = 1814 + 100 - 296 = 1618, y = 1040 - 8 - 350 = 682. The gap counts from the
    // anchor, but the popup must also clear the bar: with the anchor at 1052 the gap alone gives
    // 694, which would overlap the bar, so y is 1040 - 350 = 690. Near the left edge x would be
    // 100 - 296 = -196 and is moved to 0, on the second monitor to 1920. On the low screen 260 -
    // 358 = -98 becomes 0, and the popup covers the bar.
    const Case cases[] = {
        {"bottom: 8 above the anchor", B, screen, bottom, {1814, 1040, 100, 40}, 1618, 682},
        {"bottom: near the left edge", B, screen, bottom, {0, 1040, 100, 40}, 0, 682},
        {"bottom: an anchor inset past the gap", B, screen, bottom, {1814, 1052, 100, 20}, 1618, 690},
        {"top: below the anchor", T, screen, top, {1814, 2, 100, 44}, 1618, 54},
        {"left: beside the anchor", L, screen, left, {2, 1000, 100, 40}, 110, 690},
        {"right: beside the anchor", R, screen, right, {1818, 1000, 100, 40}, 1514, 690},
        {"left: near the top", L, screen, left, {2, 40, 100, 40}, 110, 0},
        {"second monitor: near its left", B, second, second_bottom, {1920, 984, 100, 40}, 1920, 626},
        {"second monitor, right bar", R, second, second_right, {3098, 980, 100, 40}, 2794, 670},
        {"no room above: over the bar", B, low, low_bottom, {1814, 260, 100, 40}, 1618, 0},
    };
    for (const Case& c : cases) {
        const bool side = c.edge == taskbar::EDGE_LEFT || c.edge == taskbar::EDGE_RIGHT;
        // Signed, because the place may lie before the screen's start: 40 + 40 - 350 = -270 for
        // the left bar near the top.
        const i64 along = side ? c.anchor.y + c.anchor.h - 350 : c.anchor.x + c.anchor.w - 296;
        const taskbar::Spot p = taskbar::place_beside(c.edge, c.head, c.bar, c.anchor, along, 296, 350, 8);
        EXPECT_EQ(c.x, p.x) << c.what;
        EXPECT_EQ(c.y, p.y) << c.what;
    }
}

TEST_F(Geometry, AFailedResizeIsKeptAndTheRestStillRuns) {
    ASSERT_TRUE(open_bar());
    taskbar::g.trace.on = true;
    // 0 makes the coming resize fail; -1 further down lets it succeed again.
    host::wserver::switches().resize_fails = 0;
    host::gateway::log_enable(true);
    testing::internal::CaptureStdout();
    taskbar::geometry_apply();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(taskbar::resize_failed());
    // Position 0 means that the output starts with this line; what follows it is left open.
    EXPECT_EQ(0u, out.find("taskbar: size w=1920 h=30 rc=1\n")) << out;
    const std::vector<Call> calls = geometry_calls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(kabi::SYS_WINDOW_MOVE, calls[1].number);
    EXPECT_EQ(kabi::SYS_WINDOW_SET_STRUT, calls[2].number);
    // 1080 - 30 = 1050: the move reached the server although the resize before it failed.
    EXPECT_EQ(1050, host::wserver::info(taskbar::window_id()).y);

    host::wserver::switches().resize_fails = -1;
    // The flag tells of the latest apply, so a resize that works clears it.
    taskbar::geometry_apply();
    EXPECT_FALSE(taskbar::resize_failed());
}

// open_bar() is not called, so there is no window to resize; the apply must still return and set
// the flag.
TEST_F(Geometry, WithoutABarWindowTheResizeFails) {
    taskbar::geometry_apply();
    EXPECT_TRUE(taskbar::resize_failed());
}

TEST_F(Geometry, TraceLines) {
    ASSERT_TRUE(open_bar());
    taskbar::g.trace.on = true;
    // Set directly in the config, so geometry_update() has to work out the new rects before
    // geometry_apply() sends them.
    taskbar::config().edge = taskbar::EDGE_LEFT;
    taskbar::geometry_update();
    taskbar::geometry_apply();
    // Capturing starts after the apply, whose own size and strut lines would otherwise be in the
    // text.
    testing::internal::CaptureStdout();
    taskbar::trace_geom();
    // The work line shows the strut at work: 104 taken off the left leaves 1920 - 104 = 1816.
    EXPECT_EQ("taskbar: geom edge=2 x=0 y=0 w=104 h=1080 vertical=1 thick=104 shown=1\n"
              "taskbar: work  x=104 y=0 w=1816 h=1080\n",
              testing::internal::GetCapturedStdout());
    taskbar::g.trace.on = false;
    testing::internal::CaptureStdout();
    taskbar::trace_geom();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

} // namespace

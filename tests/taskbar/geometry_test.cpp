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

bool same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::string str(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

class Geometry : public bartest::Bar {};

TEST_F(Geometry, EdgeBandsAtEveryScale) {
    // The default theme's bar is 30 x scale high, a side bar 104 x scale
    // wide (the width setting counts logical pixels).
    struct Case {
        int scale;
        Rect head; // w 0: the whole 1920 x 1080 screen
        u64 edge;
        Rect bar, hidden;
    };
    const Rect whole{0, 0, 0, 0};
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
        machine(1920, 1080, c.scale);
        taskbar::set_head_rect(c.head);
        bar_at(c.edge);
        EXPECT_TRUE(same(c.bar, taskbar::bar_rect())) << str(taskbar::bar_rect());
        EXPECT_TRUE(same(c.bar, taskbar::window_rect())) << str(taskbar::window_rect());
        EXPECT_EQ(u64(c.bar.w < c.bar.h ? c.bar.w : c.bar.h), taskbar::thickness());
        EXPECT_EQ(c.edge == taskbar::EDGE_LEFT || c.edge == taskbar::EDGE_RIGHT, taskbar::vertical());
        taskbar::set_shown(false);
        taskbar::visible_rect();
        EXPECT_TRUE(same(c.hidden, taskbar::window_rect())) << str(taskbar::window_rect());
        EXPECT_TRUE(same(c.bar, taskbar::bar_rect())); // the bar itself stays
    }
}

TEST_F(Geometry, ThicknessFollowsTheSettingOfTheEdge) {
    taskbar::config().height = 40;
    taskbar::config().width = 72;
    EXPECT_EQ(40u, taskbar::thickness_of(taskbar::EDGE_BOTTOM));
    EXPECT_EQ(40u, taskbar::thickness_of(taskbar::EDGE_TOP));
    EXPECT_EQ(72u, taskbar::thickness_of(taskbar::EDGE_LEFT));
    EXPECT_EQ(72u, taskbar::thickness_of(taskbar::EDGE_RIGHT));
    bar_at(taskbar::EDGE_BOTTOM);
    EXPECT_TRUE(same({0, 1040, 1920, 40}, taskbar::bar_rect()));
    EXPECT_EQ(0u, taskbar::sub_sat(3, 5));
    EXPECT_EQ(2u, taskbar::sub_sat(5, 3));
    EXPECT_EQ(0u, taskbar::sub_sat(5, 5));
}

// The geometry's calls on the bar window, in the log's order.
struct Call {
    u64 number;
    u64 a1, a2, a3;
};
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

struct Sink {
    int calls = 0;
    taskbar::WorkArea area{};
};
Sink g_qs, g_notifc;

TEST_F(Geometry, ApplyResizesMovesReservesAndLayersInOrder) {
    ASSERT_TRUE(open_bar());
    const u64 win = taskbar::window_id();
    g_qs = {};
    g_notifc = {};
    taskbar::set_qs_anchor([](const taskbar::WorkArea& a) { g_qs = {g_qs.calls + 1, a}; });
    taskbar::set_notifc_geometry([](const taskbar::WorkArea& a) { g_notifc = {g_notifc.calls + 1, a}; });
    taskbar::g.trace.on = true;

    struct Case {
        const char* what;
        u64 edge, autohide, ontop;
        bool shown;
        Rect window;
        u64 strut, layer;
    };
    const Case cases[] = {
        {"bottom", taskbar::EDGE_BOTTOM, 0, 1, true, {0, 1050, 1920, 30}, 30, wm::LAYER_TOP},
        {"right, normal layer", taskbar::EDGE_RIGHT, 0, 0, true, {1816, 0, 104, 1080}, 104, wm::LAYER_NORMAL},
        // With auto-hide the strut is the strip's also while the bar is shown.
        {"auto-hide, shown", taskbar::EDGE_TOP, 1, 1, true, {0, 0, 1920, 30}, 2, wm::LAYER_TOP},
        {"auto-hidden", taskbar::EDGE_BOTTOM, 1, 1, false, {0, 1078, 1920, 2}, 2, wm::LAYER_TOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        taskbar::config().autohide = c.autohide;
        taskbar::config().ontop = c.ontop;
        bar_at(c.edge);
        taskbar::set_shown(c.shown);
        host::gateway::log_clear();
        host::gateway::log_enable(true);
        testing::internal::CaptureStdout();
        taskbar::geometry_apply();
        const std::string out = testing::internal::GetCapturedStdout();
        host::gateway::log_enable(false);

        EXPECT_TRUE(same(c.window, taskbar::window_rect())) << str(taskbar::window_rect());
        EXPECT_FALSE(taskbar::resize_failed());
        const std::vector<Call> calls = geometry_calls();
        ASSERT_EQ(4u, calls.size());
        EXPECT_EQ(kabi::SYS_WINDOW_RESIZE, calls[0].number);
        EXPECT_EQ(win, calls[0].a1);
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
        EXPECT_EQ(c.window.x, info.x);
        EXPECT_EQ(c.window.y, info.y);
        EXPECT_EQ(c.window.w, info.w);
        EXPECT_EQ(c.window.h, info.h);
        EXPECT_EQ(int(c.edge), info.strut_edge);
        EXPECT_EQ(int(c.strut), info.strut_size);
        EXPECT_EQ(int(c.layer), info.layer);
        const std::string traced = "taskbar: size w=" + std::to_string(c.window.w) +
                                   " h=" + std::to_string(c.window.h) +
                                   " rc=0\ntaskbar: strut edge=" + std::to_string(c.edge) +
                                   " size=" + std::to_string(c.strut) + " rc=0\n";
        EXPECT_EQ(traced, out);

        // Both popups got the work area the server reports after the strut.
        int x, y, w, h;
        host::wserver::work_area(&x, &y, &w, &h);
        for (const Sink* s : {&g_qs, &g_notifc}) {
            EXPECT_EQ(c.edge, s->area.edge);
            EXPECT_EQ(x, s->area.x);
            EXPECT_EQ(y, s->area.y);
            EXPECT_EQ(w, s->area.w);
            EXPECT_EQ(h, s->area.h);
        }
    }
    EXPECT_EQ(4, g_qs.calls);
    EXPECT_EQ(4, g_notifc.calls);
}

TEST_F(Geometry, AFailedResizeIsKeptAndTheRestStillRuns) {
    ASSERT_TRUE(open_bar());
    taskbar::g.trace.on = true;
    host::wserver::switches().resize_fails = 0;
    host::gateway::log_enable(true);
    testing::internal::CaptureStdout();
    taskbar::geometry_apply();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(taskbar::resize_failed());
    EXPECT_EQ(0u, out.find("taskbar: size w=1920 h=30 rc=1\n")) << out;
    const std::vector<Call> calls = geometry_calls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(kabi::SYS_WINDOW_MOVE, calls[1].number);
    EXPECT_EQ(kabi::SYS_WINDOW_SET_STRUT, calls[2].number);
    EXPECT_EQ(1050, host::wserver::info(taskbar::window_id()).y);

    host::wserver::switches().resize_fails = -1;
    taskbar::geometry_apply();
    EXPECT_FALSE(taskbar::resize_failed());
}

TEST_F(Geometry, WithoutABarWindowTheResizeFails) {
    taskbar::geometry_apply();
    EXPECT_TRUE(taskbar::resize_failed());
}

TEST_F(Geometry, TraceLines) {
    ASSERT_TRUE(open_bar());
    taskbar::g.trace.on = true;
    taskbar::config().edge = taskbar::EDGE_LEFT;
    taskbar::geometry_update();
    taskbar::geometry_apply();
    testing::internal::CaptureStdout();
    taskbar::trace_geom();
    EXPECT_EQ("taskbar: geom edge=2 x=0 y=0 w=104 h=1080 vertical=1 thick=104 shown=1\n"
              "taskbar: work  x=104 y=0 w=1816 h=1080\n",
              testing::internal::GetCapturedStdout());
    taskbar::g.trace.on = false;
    testing::internal::CaptureStdout();
    taskbar::trace_geom();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

} // namespace

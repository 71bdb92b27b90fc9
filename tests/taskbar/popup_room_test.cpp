// Every popup of the bar on the screens people have, at every UI scale and
// on every edge: its window lies within its monitor less the bar, and the
// controls at its far end (the calendar's Today button, the last row of a
// list, the quick-settings footer and its third tile column) are in view,
// or come into view when the user turns the wheel over the popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bar_fixture.h"
#include "host/services.h"
#include "popups_fixture.h"

namespace {

using namespace popuptest;

const char* const EDGES[] = {"bottom", "top", "left", "right"};

std::string show(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
           std::to_string(b.h);
}

bool within(const Box& b, const Box& room) {
    return b.w > 0 && b.h > 0 && b.x >= room.x && b.y >= room.y && b.x + b.w <= room.x + room.w &&
           b.y + b.h <= room.y + room.h;
}

// A node the user can see and reach in a view: wholly inside it, or, for a
// node wider than the view (a long row, a slider), its whole height inside
// and at least half the view's width of it shown.
bool in_view(const Box& n, const Box& view) {
    if (within(n, view)) return true;
    const i64 left = std::max(n.x, view.x), right = std::min(n.x + n.w, view.x + view.w);
    return n.w > view.w && n.y >= view.y && n.y + n.h <= view.y + view.h && 2 * (right - left) >= view.w;
}

struct Case {
    int w, h, scale;
    u64 edge;
    Popup popup;
    int rows;          // windows, notifications or tray items
    Box monitor{};     // the bar's monitor, when not the whole screen
    bool full = false; // the tray popup also has its microphone line and icon gallery
};

std::string name(const Case& c);
void PrintTo(const Case& c, std::ostream* os);

std::string name(const Case& c) {
    return std::string(ops(c.popup).name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
           " scale " + std::to_string(c.scale) + " " + EDGES[c.edge] + " rows " + std::to_string(c.rows) +
           (c.monitor.w ? " on the monitor " + show(c.monitor) : "") + (c.full ? " full" : "");
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << name(c);
}

constexpr u64 B = taskbar::EDGE_BOTTOM, T = taskbar::EDGE_TOP, L = taskbar::EDGE_LEFT,
              R = taskbar::EDGE_RIGHT;
// A 1024 x 600 monitor beside and below a larger one.
constexpr Box SHORT_MONITOR = {1024, 480, 1024, 600};

const Case CASES[] = {
    // The calendar: short screens at scale 2, a large one at scale 3 and 4.
    {1024, 600, 2, B, CALENDAR, 0},
    {2048, 1080, 2, B, CALENDAR, 0, SHORT_MONITOR},
    {1920, 1080, 3, B, CALENDAR, 0},
    {1920, 1080, 4, B, CALENDAR, 0},
    {1366, 768, 1, B, CALENDAR, 0},
    {1280, 720, 3, T, CALENDAR, 0},
    {1024, 600, 2, L, CALENDAR, 0},
    {1024, 600, 2, R, CALENDAR, 0},
    // The tray popup, empty and full.
    {1024, 600, 2, B, TRAY, 0},
    {1024, 600, 2, B, TRAY, 3, {}, true},
    {1366, 768, 1, B, TRAY, 8, {}, true},
    {1280, 720, 2, B, TRAY, 8},
    {1280, 720, 3, T, TRAY, 8},
    {1366, 768, 1, B, TRAY, 8},
    {1024, 600, 2, R, TRAY, 8},
    // The task view with many windows.
    {1280, 720, 2, B, TASKVIEW, 9},
    {1024, 600, 2, T, TASKVIEW, 12},
    {1280, 720, 3, L, TASKVIEW, 9},
    {1366, 768, 1, B, TASKVIEW, 9},
    {1920, 1080, 4, R, TASKVIEW, 12},
    // The notification centre, full.
    {1280, 720, 2, B, CENTRE, 8},
    {1024, 600, 2, R, CENTRE, 8},
    {1920, 1080, 4, T, CENTRE, 8},
    {1366, 768, 1, L, CENTRE, 8},
    // Quick settings.
    {800, 480, 2, B, QUICK, 0},
    {1280, 720, 3, B, QUICK, 0},
    {800, 480, 2, R, QUICK, 0},
    {2048, 1080, 2, B, QUICK, 0, SHORT_MONITOR},
    {1024, 600, 2, L, QUICK, 0},
    {1920, 1080, 4, T, QUICK, 0},
    {1366, 768, 1, B, QUICK, 0},
};

class PopupRoom : public bartest::Bar {
  protected:
    void TearDown() override {
        reset_all();
        Bar::TearDown();
    }

    // The machine of the case, the bar on its edge and every popup made.
    void boot(const Case& c) {
        machine(c.w, c.h, c.scale);
        if (c.monitor.w) taskbar::set_head_rect({c.monitor.x, c.monitor.y, c.monitor.w, c.monitor.h});
        bar_at(c.edge);
        ASSERT_TRUE(open_bar());
        if (c.popup == TRAY) {
            std::string items = c.full ? "stats\nmic|1|0\n" : "";
            for (int i = 0; i < c.rows; ++i)
                items += "app" + std::to_string(i) + "|1|Item " + std::to_string(i) + "\n";
            root_.put(traypop::ITEMS_PATH, items);
        }
        for (int i = 0; i < (c.popup == TASKVIEW ? c.rows : 0); ++i) {
            host::wserver::Other o;
            o.app = "app";
            o.title = "window " + std::to_string(i);
            host::wserver::open_other(o);
        }
        for (int i = 0; i < (c.popup == CENTRE ? c.rows : 0); ++i)
            host::notify::post(1, "notification " + std::to_string(i));
        ASSERT_TRUE(make_all());
    }

    static Box window_box(Popup p) {
        const host::wserver::Info in = window(p);
        return {in.x, in.y, in.w, in.h};
    }
    // A node of the popup in window pixels; a zero box when it has none.
    static Box node(Popup p, u64 key) {
        zel::select_window(ops(p).slot());
        const u64 n = zel::find_node(std::uint32_t(key));
        Box b;
        if (n != zel::NONE) b = {zel::node_x(n), zel::node_y(n), zel::node_w(n), zel::node_h(n)};
        zel::select_window(0);
        return b;
    }
    // What must stay reachable: the far end of the popup's content.
    static std::vector<u64> far_keys(const Case& c) {
        switch (c.popup) {
        case CALENDAR:
            return {calpop::KEY_TODAY, calpop::KEY_CELL + calpop::CELLS - 1};
        case TRAY:
            if (c.full) return {traypop::KEY_OPTIONS + u64(c.rows) - 1, traypop::ICON_GALLERY};
            if (c.rows == 0) return {traypop::KEY_MUTE};
            return {traypop::KEY_OPTIONS + u64(c.rows) - 1};
        case TASKVIEW:
            return {taskview::ROW_KEY + u64(std::min<int>(c.rows, int(taskview::MAX_ROWS))) - 1};
        case CENTRE:
            return {notifc::CLEAR_KEY};
        default:
            return {qs::KEY_TILE0 + 2, qs::KEY_SETTINGS, qs::KEY_TASKMGR, qs::KEY_MUTE};
        }
    }
    // Turns the wheel over the popup toward the node until it is in view;
    // the steps it took, or -1 when it never came.
    static int scroll_to(Popup p, u64 key) {
        for (int step = 0; step <= 80; ++step) {
            const Box win = window_box(p), n = node(p, key);
            if (in_view(n, {0, 0, win.w, win.h})) return step;
            const bool across = n.y >= 0 && n.y + n.h <= win.h;
            wheel(p, across ? 1 : -1, across);
        }
        return -1;
    }
};

class EveryPopup : public PopupRoom, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryPopup, FitsBesideTheBarAndItsEndStaysReachable) {
    const Case& c = GetParam();
    SCOPED_TRACE(name(c));
    boot(c);
    if (HasFatalFailure()) return;
    toggle(c.popup);
    const taskbar::Rect r = taskbar::head_less_bar();
    const Box room{r.x, r.y, r.w, r.h};
    const Box win = window_box(c.popup);
    EXPECT_TRUE(within(win, room)) << show(win) << " outside the room beside the bar " << show(room);
    // Each from a fresh opening, whose view starts at the content's start.
    for (u64 key : far_keys(c)) {
        toggle(c.popup); // closes
        toggle(c.popup);
        EXPECT_LE(0, scroll_to(c.popup, key)) << "node " << key << " never came into view";
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const char* const popups[] = {"Calendar", "Tray", "TaskView", "Centre", "Quick"};
    return std::string(popups[c.popup]) + "_" + std::to_string(c.w) + "x" + std::to_string(c.h) + "_s" +
           std::to_string(c.scale) + "_" + EDGES[c.edge] + "_" + std::to_string(c.rows) +
           (c.monitor.w ? "_monitor" : "") + (c.full ? "_full" : "") + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryPopup, ::testing::ValuesIn(CASES), case_name);

// A short screen at scale 2: the calendar scrolls, and a turn of the wheel
// back up shows its first row again.
TEST_F(PopupRoom, TheCalendarScrollsBothWays) {
    boot({1024, 600, 2, B, CALENDAR, 0});
    toggle(CALENDAR);
    EXPECT_LT(0, scroll_to(CALENDAR, calpop::KEY_TODAY)) << "scrolled to reach it";
    EXPECT_FALSE(
        within(node(CALENDAR, calpop::KEY_PREV), {0, 0, window_box(CALENDAR).w, window_box(CALENDAR).h}))
        << "the first row went out of view";
    const Box win = window_box(CALENDAR), view{0, 0, win.w, win.h};
    for (int i = 0; i < 80 && !within(node(CALENDAR, calpop::KEY_PREV), view); ++i)
        wheel(CALENDAR, 1, false);
    EXPECT_TRUE(within(node(CALENDAR, calpop::KEY_PREV), view));
}

// Quick settings cut by a short screen: Tab walks every control, and each
// one it reaches is in view, its focus ring on the panel.
class CutPanel : public PopupRoom, public ::testing::WithParamInterface<u64> {};

TEST_P(CutPanel, TabKeepsTheFocusInView) {
    {
        const u64 edge = GetParam();
        boot({800, 480, 2, edge, QUICK, 0});
        toggle(QUICK);
        std::vector<u64> reached;
        for (int i = 0; i < 24; ++i) {
            host::wserver::key_bytes(host::wserver::key_sequence("Tab"));
            poll(QUICK);
            poll(QUICK);
            zel::select_window(ops(QUICK).slot());
            const u64 key = zel::focused_key();
            zel::select_window(0);
            if (key == 0) continue;
            reached.push_back(key);
            const Box win = window_box(QUICK);
            EXPECT_TRUE(in_view(node(QUICK, key), {0, 0, win.w, win.h}))
                << "focus on " << key << " at " << show(node(QUICK, key)) << " in " << show(win);
        }
        EXPECT_NE(reached.end(), std::find(reached.begin(), reached.end(), u64(qs::KEY_SETTINGS)));
        EXPECT_NE(reached.end(), std::find(reached.begin(), reached.end(), u64(qs::KEY_TILE0 + 2)));
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, CutPanel, ::testing::Values(B, R));

} // namespace

// Every popup of the bar on the screens people have, at every UI scale and
// on every edge, on monitors left of and above the primary one too: its
// window lies within its monitor less the bar (a context menu at the
// pointer), and the controls at its far end (the calendar's Today button, the last row of a
// list, the quick-settings footer and its third tile column) are in view,
// or come into view when the user turns the wheel over the popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bar_fixture.h"
#include "host/services.h"
#include "popups_fixture.h"
#include "taskbar/popups/tooltip.h"
#include "wlib/menu.h"
#include "wlib/window.h"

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

const char* popup_name(Popup p) {
    if (p == BUTTON_MENU) return "task button's menu";
    if (p == PIN_MENU) return "pin's menu";
    return ops(p).name;
}

std::string name(const Case& c) {
    return std::string(popup_name(c.popup)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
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
// Monitors left of and above the primary one.
constexpr Box LEFT_MONITOR = {-1280, 0, 1280, 1024}, ABOVE_MONITOR = {-1366, -768, 1366, 768},
              OVER_MONITOR = {0, -600, 1024, 600};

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
    // More windows than the bar has buttons for: every one the list holds.
    {1366, 768, 1, B, TASKVIEW, 20},
    {1920, 1080, 2, B, TASKVIEW, 32},
    {1024, 600, 2, L, TASKVIEW, 32},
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
    // The context menus, and popups, on monitors at negative positions.
    {1920, 1080, 1, B, BUTTON_MENU, 0, LEFT_MONITOR},
    {1920, 1080, 1, B, PIN_MENU, 0, LEFT_MONITOR},
    {1920, 1080, 2, R, BUTTON_MENU, 0, LEFT_MONITOR},
    {1920, 1080, 1, T, PIN_MENU, 0, LEFT_MONITOR},
    {1920, 1080, 2, L, BUTTON_MENU, 0, ABOVE_MONITOR},
    {1920, 1080, 2, B, PIN_MENU, 0, ABOVE_MONITOR},
    {1280, 720, 2, T, BUTTON_MENU, 0, OVER_MONITOR},
    {1280, 720, 3, B, PIN_MENU, 0, OVER_MONITOR},
    {1366, 768, 1, B, BUTTON_MENU, 0},
    {1024, 600, 2, T, PIN_MENU, 0},
    {1920, 1080, 2, B, CALENDAR, 0, LEFT_MONITOR},
    {1920, 1080, 2, L, TASKVIEW, 9, ABOVE_MONITOR},
    {1280, 720, 2, T, QUICK, 0, OVER_MONITOR},
    {1920, 1080, 2, R, CENTRE, 8, LEFT_MONITOR},
};

class PopupRoom : public bartest::Bar {
  protected:
    void TearDown() override {
        reset_all();
        if (monitors_) host::screen::reset();
        Bar::TearDown();
    }
    bool monitors_ = false; // monitors added to the machine

    // The machine of the case, the bar on its edge and every popup made.
    void boot(const Case& c) {
        machine(c.w, c.h, c.scale);
        if (c.monitor.w) taskbar::set_head_rect({c.monitor.x, c.monitor.y, c.monitor.w, c.monitor.h});
        if (c.monitor.x < 0 || c.monitor.y < 0) { // the primary, and the bar's beside it
            monitors_ = true;
            host::screen::add_monitor(0, 0, c.w, c.h);
            host::screen::add_monitor(int(c.monitor.x), int(c.monitor.y), int(c.monitor.w), int(c.monitor.h));
        }
        bar_at(c.edge);
        ASSERT_TRUE(open_bar());
        if (c.popup == TRAY) {
            std::string items = c.full ? "stats\nmic|1|0\n" : "";
            for (int i = 0; i < c.rows; ++i)
                items += "app" + std::to_string(i) + "|1|Item " + std::to_string(i) + "\n";
            root_.put(traypop::ITEMS_PATH, items);
        }
        ASSERT_TRUE(make_all());
        // The window list's slots that the bar's own windows left free.
        u64 free = 0;
        for (u64 slot = 0; slot < wm::LIST_SLOTS; ++slot) {
            wm::WindowListEntry e{};
            free += wm::window_entry(slot, &e) != 1;
        }
        listed_ = std::min<u64>(u64(c.popup == TASKVIEW ? c.rows : 0), free);
        for (int i = 0; i < (c.popup == TASKVIEW ? c.rows : 0); ++i) {
            host::wserver::Other o;
            o.app = "app";
            o.title = "window " + std::to_string(i);
            host::wserver::open_other(o);
        }
        for (int i = 0; i < (c.popup == CENTRE ? c.rows : 0); ++i)
            host::notify::post(1, "notification " + std::to_string(i));
    }
    u64 listed_ = 0; // the task view's rows the case expects

    // A secondary press on the bar's pin or task button opens its menu on
    // the bar's monitor beside the bar, at the pointer along the bar.
    static void menu_at_the_pointer(const Case& c) {
        taskbar::TaskbarConfig& cfg = taskbar::config();
        cfg.pin_count = 1;
        std::strcpy(cfg.pins[0], "files");
        taskbar::g.tasks.count = 1;
        taskbar::TaskButton& b = taskbar::g.tasks.button[0];
        b = taskbar::TaskButton{};
        std::strcpy(b.app, "editor");
        std::strcpy(b.title, "notes.txt");
        taskbar::layout();
        const taskbar::Rect bar = taskbar::bar_rect();
        const bool on_pin = c.popup == PIN_MENU;
        const taskbar::Pin& pin = *taskbar::pin(0);
        const u64 ex = on_pin ? pin.x : b.x, ey = on_pin ? pin.y : b.y, ew = on_pin ? pin.w : b.w,
                  eh = on_pin ? pin.h : b.h;
        ASSERT_NE(0u, ew) << "no element to press";
        const u64 x = ex + ew / 2, y = ey + eh / 2;
        const i64 px = bar.x + i64(x), py = bar.y + i64(y);
        host::wserver::pointer_move(int(px), int(py));
        testing::internal::CaptureStdout();
        taskbar::context_menu(x, y);
        testing::internal::GetCapturedStdout();
        const u64 slot = wlib::menu_window();
        ASSERT_LT(slot, wlib::MAXWIN) << "no menu";
        const host::wserver::Info in = host::wserver::info(wlib::window_server_id(slot));
        const Box win{in.x, in.y, in.w, in.h};
        const taskbar::Rect r = taskbar::head_less_bar();
        EXPECT_TRUE(within(win, {r.x, r.y, r.w, r.h}))
            << show(win) << " outside the room " << show({r.x, r.y, r.w, r.h});
        if (taskbar::vertical())
            EXPECT_TRUE(py >= win.y && py < win.y + win.h) << "pointer y " << py << ", menu " << show(win);
        else
            EXPECT_TRUE(px >= win.x && px < win.x + win.w) << "pointer x " << px << ", menu " << show(win);
        taskbar::menu_dismiss();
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
    std::vector<u64> far_keys(const Case& c) const {
        switch (c.popup) {
        case CALENDAR:
            return {calpop::KEY_TODAY, calpop::KEY_CELL + calpop::CELLS - 1};
        case TRAY:
            if (c.full) return {traypop::KEY_OPTIONS + u64(c.rows) - 1, traypop::ICON_GALLERY};
            if (c.rows == 0) return {traypop::KEY_MUTE};
            return {traypop::KEY_OPTIONS + u64(c.rows) - 1};
        case TASKVIEW:
            return {taskview::ROW_KEY + listed_ - 1};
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
    if (c.popup >= POPUPS) {
        menu_at_the_pointer(c);
        return;
    }
    toggle(c.popup);
    const taskbar::Rect r = taskbar::head_less_bar();
    const Box room{r.x, r.y, r.w, r.h};
    const Box win = window_box(c.popup);
    EXPECT_TRUE(within(win, room)) << show(win) << " outside the room beside the bar " << show(room);
    if (c.popup == TASKVIEW) {
        EXPECT_EQ(listed_, taskview::row_count()) << "a window the list holds is missing";
    }
    // Each from a fresh opening, whose view starts at the content's start.
    for (u64 key : far_keys(c)) {
        toggle(c.popup); // closes
        toggle(c.popup);
        EXPECT_LE(0, scroll_to(c.popup, key)) << "node " << key << " never came into view";
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    const char* const popups[] = {"Calendar", "Tray", "TaskView", "Centre", "Quick", "ButtonMenu", "PinMenu"};
    return std::string(popups[c.popup]) + "_" + std::to_string(c.w) + "x" + std::to_string(c.h) + "_s" +
           std::to_string(c.scale) + "_" + EDGES[c.edge] + "_" + std::to_string(c.rows) +
           (c.monitor.w ? "_monitor" : "") + (c.full ? "_full" : "") + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryPopup, ::testing::ValuesIn(CASES), case_name);

// The tooltip and the toast beside the bar: a tip for a long title, at
// either end of the bar, and a toast, each within the room beside the bar
// (their text cut to it).
struct Bubble {
    int w, h, scale;
    u64 edge;
    bool toast;
};

void PrintTo(const Bubble& c, std::ostream* os);
void PrintTo(const Bubble& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " scale " << c.scale << " " << EDGES[c.edge] << (c.toast ? " toast" : " tip");
}

const Bubble BUBBLES[] = {
    {1366, 768, 1, B, false}, {1024, 600, 2, B, false},  {1024, 600, 2, T, false}, {1024, 600, 2, L, false},
    {1024, 600, 2, R, false}, {1920, 1080, 2, B, false}, {1280, 720, 3, T, false}, {1280, 720, 3, R, false},
    {1024, 600, 4, B, false}, {1024, 600, 4, T, false},  {1024, 600, 4, L, false}, {1024, 600, 4, R, false},
    {1024, 600, 4, R, true},  {1366, 768, 1, B, true},
};

class EveryBubble : public PopupRoom, public ::testing::WithParamInterface<Bubble> {};

TEST_P(EveryBubble, FitsBesideTheBar) {
    const Bubble& c = GetParam();
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " scale " + std::to_string(c.scale) + " " +
                 EDGES[c.edge] + (c.toast ? " toast" : " tip"));
    machine(c.w, c.h, c.scale);
    bar_at(c.edge);
    ASSERT_TRUE(open_bar());
    ASSERT_TRUE(tooltip::init());
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "A long window title that says a lot, ";
    const taskbar::Rect r = taskbar::head_less_bar(), bar = taskbar::bar_rect();
    const Box room{r.x, r.y, r.w, r.h};
    const auto shown = [](u64 slot) {
        zel::select_window(slot);
        const host::wserver::Info in = host::wserver::info(zel::window_handle());
        zel::select_window(0);
        return Box{in.x, in.y, in.w, in.h};
    };
    testing::internal::CaptureStdout();
    if (c.toast) {
        taskbar::toast_show(text.c_str(), 2);
        const Box win = shown(tooltip::toast_slot());
        EXPECT_TRUE(within(win, room)) << "toast " << show(win) << " outside " << show(room);
    } else {
        // The pointer at the bar's start and at its far end.
        const Box ends[] = {{bar.x + 2, bar.y + 2, 0, 0}, {bar.x + bar.w - 3, bar.y + bar.h - 3, 0, 0}};
        for (const Box& p : ends) {
            taskbar::tip_show(text.c_str(), u64(p.x), u64(p.y));
            const Box win = shown(tooltip::tip_slot());
            EXPECT_TRUE(within(win, room))
                << "tip at " << p.x << "," << p.y << ": " << show(win) << " outside " << show(room);
            taskbar::tip_hide();
        }
    }
    testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryBubble, ::testing::ValuesIn(BUBBLES),
                         [](const ::testing::TestParamInfo<Bubble>& info) {
                             const Bubble& c = info.param;
                             return std::string(c.toast ? "Toast_" : "Tip_") + std::to_string(c.w) + "x" +
                                    std::to_string(c.h) + "_s" + std::to_string(c.scale) + "_" +
                                    EDGES[c.edge];
                         });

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

// Quick settings cut in height scrolls up and down, its bar beside the
// tiles: it scrolls sideways only where the room beside the bar is
// narrower than the panel and its bar.
struct Panel {
    int w, h, scale;
    u64 edge;
    bool sideways;
};
void PrintTo(const Panel& c, std::ostream* os);
void PrintTo(const Panel& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " scale " << c.scale << " " << EDGES[c.edge];
}

class TallPanel : public PopupRoom, public ::testing::WithParamInterface<Panel> {};

TEST_P(TallPanel, ScrollsSidewaysOnlyWhereTheRoomIsTooNarrow) {
    const Panel& r = GetParam();
    boot({r.w, r.h, r.scale, r.edge, QUICK, 0});
    if (HasFatalFailure()) return;
    toggle(QUICK);
    const Box win = window_box(QUICK);
    const taskbar::Rect room = taskbar::head_less_bar();
    EXPECT_TRUE(within(win, {room.x, room.y, room.w, room.h})) << show(win);
    EXPECT_LT(0.0, scroll::max_y(&qs::g.view)) << "cut in height";
    EXPECT_EQ(r.sideways, scroll::max_x(&qs::g.view) > 0) << show(win) << " in a room " << room.w << " wide";
}

const Panel PANELS[] = {
    {1600, 900, 3, B, false}, {800, 600, 2, B, false}, {800, 480, 2, B, false},
    {1280, 720, 3, T, false}, {800, 480, 2, R, true},  {800, 480, 3, B, true},
};

INSTANTIATE_TEST_SUITE_P(Screens, TallPanel, ::testing::ValuesIn(PANELS),
                         [](const ::testing::TestParamInfo<Panel>& info) {
                             const Panel& c = info.param;
                             return std::to_string(c.w) + "x" + std::to_string(c.h) + "_s" +
                                    std::to_string(c.scale) + "_" + EDGES[c.edge];
                         });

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

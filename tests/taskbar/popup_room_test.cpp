// Every popup of the bar on the screens people have, at every UI scale and
// on every edge, on monitors left of and above the primary one too: its
// window lies within its monitor less the bar (a context menu at the
// pointer), and the controls at its far end (the calendar's Today button, the last row of a
// list, the quick-settings footer and its third tile column) are in view,
// or come into view when the user turns the wheel over the popup.
//
// One file, though long: every table here (the screens, the bubbles, the
// hover and unplug tables, the cut panels, the monitor arrangements) runs
// on the one PopupRoom fixture and judges by the one room oracle below,
// computed from the monitors' and the bar's rectangles as the test sets
// them; apart, each file would carry a copy of that oracle or a header
// holding most of this one.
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
#include "zel/scene/runner.h"
#include "zel/scene/scene.h"
#include "zel/scene/scroll.h"
#include "zel/scene/widget_input.h"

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

Box box(const taskbar::Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

// On the bar's screen side, no farther from it than the popups' gap
// (8 logical pixels): beside the bar, not somewhere else on the monitor.
bool against_the_bar(const Box& b) {
    const taskbar::Rect bar = taskbar::bar_rect();
    const i64 reach = 8 * screen::ui_scale();
    i64 d = 0;
    switch (taskbar::config().edge) {
    case taskbar::EDGE_TOP:
        d = b.y - (bar.y + bar.h);
        break;
    case taskbar::EDGE_LEFT:
        d = b.x - (bar.x + bar.w);
        break;
    case taskbar::EDGE_RIGHT:
        d = bar.x - (b.x + b.w);
        break;
    default:
        d = bar.y - (b.y + b.h);
        break;
    }
    return d >= 0 && d <= reach;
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
        taskbar::g.screens = {};
        screen::set_override(0, 0, 0, 0);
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

    // A secondary press on the bar's pin or task button opens its menu in
    // the room beside the bar, at the pointer along the bar; a menu larger
    // than the room (a narrow monitor beside a side bar) on the bar's
    // monitor, over the bar.
    static void menu_at_the_pointer(Popup menu, const Box& room, const Box& monitor) {
        SCOPED_TRACE(popup_name(menu));
        open_menu(menu);
        const i64 px = screen::pointer_x(), py = screen::pointer_y();
        const u64 slot = wlib::menu_window();
        ASSERT_LT(slot, wlib::MAXWIN) << "no menu";
        const host::wserver::Info in = host::wserver::info(wlib::window_server_id(slot));
        const Box win{in.x, in.y, in.w, in.h};
        if (win.w > room.w || win.h > room.h) {
            EXPECT_TRUE(within(win, monitor))
                << "[menu] " << show(win) << " off its monitor " << show(monitor);
        } else {
            EXPECT_TRUE(within(win, room)) << "[menu] " << show(win) << " outside the room " << show(room);
            EXPECT_TRUE(against_the_bar(win))
                << "[menu] " << show(win) << " not beside the bar " << show(box(taskbar::bar_rect()));
        }
        if (taskbar::vertical())
            EXPECT_TRUE(py >= win.y && py < win.y + win.h)
                << "[menu] pointer y " << py << ", menu " << show(win);
        else
            EXPECT_TRUE(px >= win.x && px < win.x + win.w)
                << "[menu] pointer x " << px << ", menu " << show(win);
        taskbar::menu_dismiss();
    }
    static void menu_at_the_pointer(Popup menu) {
        menu_at_the_pointer(menu, box(taskbar::head_less_bar()), box(taskbar::head_rect()));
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
        menu_at_the_pointer(c.popup);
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

// A control under the pointer shows its hover in every popup and both
// context menus, and drops it once the pointer has left for the desktop or
// the bar: the server then sends the popup no motion. A menu's row that the
// keys moved to stays lit wherever the pointer is. Each popup a case of its
// own, from a fresh bar.
class PopupHover : public PopupRoom, public ::testing::WithParamInterface<Popup> {
  protected:
    // The open menu's highlighted row (0 none), after the bar's turn.
    static u64 menu_row() {
        testing::internal::CaptureStdout();
        taskbar::context_result();
        testing::internal::GetCapturedStdout();
        const u64 slot = wlib::menu_window();
        return slot < wlib::MAXWIN ? wlib::win_get(slot, wlib::W_MENU_ROW) : 0;
    }
    // Whether the popup shows a hovered control, after its turn.
    static bool hovered(Popup p) {
        if (p >= POPUPS) return menu_row() != 0;
        poll(p);
        poll(p);
        zel::select_window(ops(p).slot());
        const bool on = zel::runner()->controller.hovered != widget::NO_ELEMENT;
        zel::select_window(0);
        return on;
    }
    // The popup opened, and the middle of a control of it (a row of a menu).
    Box open(Popup p) {
        if (p >= POPUPS) {
            open_menu(p);
            const u64 slot = wlib::menu_window();
            if (slot >= wlib::MAXWIN) return {};
            const host::wserver::Info in = host::wserver::info(wlib::window_server_id(slot));
            const i64 row = i64(wlib::MENU_TOP + wlib::menu_row_pitch() / 2);
            return {in.x + in.w / 2, in.y + row, 1, 1};
        }
        toggle(p);
        const u64 keys[POPUPS] = {calpop::KEY_TODAY, traypop::KEY_MUTE, taskview::ROW_KEY, notifc::CLEAR_KEY,
                                  qs::KEY_SETTINGS};
        const Box win = window_box(p), n = node(p, keys[p]);
        if (n.w == 0) return {};
        return {win.x + n.x + n.w / 2, win.y + n.y + n.h / 2, 1, 1};
    }
};

TEST_P(PopupHover, DroppedWhenThePointerLeavesForTheDesktopOrTheBar) {
    const Popup p = GetParam();
    boot({1920, 1080, 1, B, TASKVIEW, 3});
    if (HasFatalFailure()) return;
    host::notify::post(1, "a notification");
    const Box at = open(p);
    ASSERT_LT(0, at.w) << "no control to hover";
    const taskbar::Rect r = taskbar::head_less_bar(), bar = taskbar::bar_rect();
    const Box away[] = {{r.x, r.y, 1, 1}, {bar.x + 2, bar.y + bar.h / 2, 1, 1}};
    for (const Box& to : away) {
        SCOPED_TRACE(to.y < bar.y ? "the desktop" : "the bar");
        host::wserver::pointer_move(int(at.x), int(at.y));
        EXPECT_TRUE(hovered(p)) << "the pointer over a control";
        host::wserver::pointer_move(int(to.x), int(to.y));
        EXPECT_FALSE(hovered(p)) << "the pointer left it";
    }
    if (p >= POPUPS) { // a row the keys lit stays with the pointer away
        testing::internal::CaptureStdout();
        taskbar::menu_key(wlib::KEY_DOWN);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(1u, menu_row()) << "the keys' row";
        taskbar::menu_dismiss();
    }
}

std::string popup_case(const ::testing::TestParamInfo<Popup>& info) {
    const char* const names[] = {"Calendar", "Tray", "TaskView", "Centre", "Quick", "ButtonMenu", "PinMenu"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Popups, PopupHover,
                         ::testing::Values(CALENDAR, TRAY, TASKVIEW, CENTRE, QUICK, BUTTON_MENU, PIN_MENU),
                         popup_case);

// The bar's monitor unplugged while a popup or a menu is open: the bar
// moves to the monitor left, and every popup closes or follows it into the
// room beside it there, none left where the unplugged monitor was.
class PopupUnplug : public PopupRoom, public ::testing::WithParamInterface<Popup> {};

TEST_P(PopupUnplug, ClosesOrFollowsTheBar) {
    const Popup p = GetParam();
    const Box gone{0, 0, 1920, 1080}, left{-1280, 0, 1280, 1024};
    machine(1920, 1080, 1);
    monitors_ = true;
    ASSERT_TRUE(host::screen::add_monitor(int(gone.x), int(gone.y), int(gone.w), int(gone.h)));
    ASSERT_TRUE(host::screen::add_monitor(int(left.x), int(left.y), int(left.w), int(left.h)));
    taskbar::head_select();
    bar_at(B);
    ASSERT_TRUE(open_bar());
    ASSERT_TRUE(make_all());
    for (int i = 0; i < 3; ++i) {
        host::wserver::Other o;
        o.app = "app";
        o.title = "window " + std::to_string(i);
        host::wserver::open_other(o);
    }
    host::notify::post(1, "a notification");
    testing::internal::CaptureStdout();
    taskbar::follow_screen(); // the monitors as they are, seen
    testing::internal::GetCapturedStdout();
    u64 menu_slot = wlib::MAXWIN;
    if (p >= POPUPS) {
        open_menu(p);
        menu_slot = wlib::menu_window();
        ASSERT_LT(menu_slot, wlib::MAXWIN) << "no menu";
    } else {
        toggle(p);
    }
    ASSERT_TRUE(host::screen::set_monitor_connected(0, false));
    testing::internal::CaptureStdout();
    taskbar::follow_screen(); // a change is taken at the second look
    taskbar::follow_screen();
    if (p >= POPUPS) // the turn that follows
        taskbar::context_result();
    else
        ops(p).poll();
    testing::internal::GetCapturedStdout();
    const i64 t = i64(taskbar::config().height);
    const Box room{left.x, left.y, left.w, left.h - t};
    ASSERT_EQ(show(room), show(box(taskbar::head_less_bar()))) << "the bar went to the monitor left";
    if (p >= POPUPS) {
        if (wlib::menu_window() == wlib::MAXWIN && !taskbar::menu_waiting()) return; // closed
        const host::wserver::Info in = host::wserver::info(wlib::window_server_id(menu_slot));
        EXPECT_TRUE(within({in.x, in.y, in.w, in.h}, room))
            << "the menu stays at " << show({in.x, in.y, in.w, in.h}) << ", off the bar's room "
            << show(room);
        return;
    }
    const host::wserver::Info in = window(p);
    if (in.hidden) return; // closed
    EXPECT_TRUE(within(window_box(p), room))
        << ops(p).name << " stays at " << show(window_box(p)) << ", off the bar's room " << show(room);
}

INSTANTIATE_TEST_SUITE_P(Popups, PopupUnplug,
                         ::testing::Values(CALENDAR, TRAY, TASKVIEW, CENTRE, QUICK, BUTTON_MENU, PIN_MENU),
                         popup_case);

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

// Every popup, menu, tooltip and toast on two or three monitors however
// they are arranged: one left of, right of, above or below another (the
// first monitor above the second too), across x = 0 or y = 0, wholly at
// negative positions, taller, shorter, narrower or larger than another,
// offset along its side, or three side by side; the bar on each of them
// (the primary instance serves the first, "--head n" the others), on every
// edge, at UI scales 1 to 3. The room each is checked against is the bar's
// monitor less the bar's band, both taken from the arrangement and the
// bar's settings. Each lies within it, beside its anchor (the calendar and
// the tray popup at their bar element, quick settings against the bar, a
// menu at the pointer, a tooltip
// against the bar, the toast 12 x scale from the room's top-right corner,
// or at its left where the room has no width for the toast and its
// margin), and a card whose content and scroll bar fit the room's width
// neither shows a sideways bar nor moves on a sideways turn of the wheel.
// The menus, tooltips and toasts (short and long texts) are checked on the
// whole grid; the cards, whose windows are large to make and paint, on a
// stride of it that still meets every arrangement, monitor, edge and scale
// (each edge two cards in turn), quick settings on every edge there and at
// scale 1. Each
// failure names its class first: [bar], [place], [menu], [tip], [toast],
// [sideways].
constexpr std::size_t MONITORS_MAX = 3;
struct Arrangement {
    const char* name;
    int w, h;                  // the server's screen, from the origin
    Box monitor[MONITORS_MAX]; // in the server's order; none past the first 0 wide
    u64 count() const {
        u64 n = 0;
        while (n < MONITORS_MAX && monitor[n].w != 0)
            ++n;
        return n;
    }
};

const Arrangement ARRANGEMENTS[] = {
    {"left", 1920, 1080, {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}}},
    {"right", 1366, 768, {{0, 0, 1366, 768}, {1366, 0, 1920, 1080}}},
    {"above", 1920, 1080, {{0, 0, 1920, 1080}, {0, -768, 1366, 768}}},
    {"below", 1920, 1080, {{0, 0, 1920, 1080}, {0, 1080, 1366, 768}}},
    {"below, 5:4", 1920, 1080, {{0, 0, 1920, 1080}, {0, 1080, 1280, 1024}}},
    {"taller", 1920, 1080, {{0, 0, 1920, 1080}, {1920, 0, 1920, 1200}}},
    {"shorter", 1920, 1080, {{0, 0, 1920, 1080}, {1920, 0, 1024, 600}}},
    {"right, offset", 1366, 768, {{0, 0, 1366, 768}, {1366, 300, 1280, 720}}},
    {"below, offset", 1280, 720, {{0, 0, 1280, 720}, {400, 720, 1024, 600}}},
    {"first above", 1920, 1080, {{0, -1080, 1920, 1080}, {0, 0, 1920, 1080}}},
    {"across x = 0", 1920, 2160, {{0, 0, 1920, 1080}, {-600, 1080, 1920, 1080}}},
    {"across y = 0", 1920, 1080, {{0, 0, 1920, 1080}, {-1920, -300, 1920, 1080}}},
    {"negative", 1366, 768, {{-1280, -1024, 1280, 1024}, {0, 0, 1366, 768}}},
    {"unequal", 3840, 1440, {{0, 0, 2560, 1440}, {2560, 200, 1280, 1024}}},
    {"three", 4566, 1080, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {3200, 0, 1366, 768}}},
    {"portrait", 2520, 1080, {{0, 0, 1920, 1080}, {1920, 0, 600, 1024}}},
};
constexpr int SCALES = 3;

struct Arranged {
    std::size_t arrangement;
    u64 head; // the monitor the bar serves
    int scale;
    // The cards are checked at this arrangement, monitor and scale: one
    // scale of the three for each arrangement and monitor, in turn.
    bool cards() const { return std::size_t(scale - 1) == (arrangement + head) % SCALES; }
};

void PrintTo(const Arranged& a, std::ostream* os);
void PrintTo(const Arranged& a, std::ostream* os) {
    *os << ARRANGEMENTS[a.arrangement].name << ", bar on monitor " << a.head << ", scale " << a.scale;
}

std::vector<Arranged> arranged() {
    std::vector<Arranged> out;
    for (std::size_t a = 0; a < std::size(ARRANGEMENTS); ++a)
        for (u64 head = 0; head < ARRANGEMENTS[a].count(); ++head)
            for (int scale = 1; scale <= SCALES; ++scale)
                out.push_back({a, head, scale});
    return out;
}

// A notification text of the most a toast keeps, and a long window title.
const std::string LONG_NOTE(taskbar::TOAST_TEXT_KEEP, 'w');
const char* const LONG_TITLE = "A long window title that says a lot, and more, and more still";

class EveryArrangement : public PopupRoom, public ::testing::WithParamInterface<Arranged> {
  protected:
    static constexpr int WINDOWS = 20, NOTES = 8, ITEMS = 8, CARDS_PER_EDGE = 2;

    // Every monitor, the bar's chosen as a "--head" instance chooses it,
    // the tooltip and toast windows, and, where the cards or quick settings
    // are checked, every card, with rows enough to be cut on a small
    // monitor where the cards are.
    void boot(const Arranged& a) {
        const Arrangement& m = ARRANGEMENTS[a.arrangement];
        machine(m.w, m.h, a.scale);
        monitors_ = true;
        for (u64 i = 0; i < m.count(); ++i) {
            const Box& r = m.monitor[i];
            ASSERT_TRUE(host::screen::add_monitor(int(r.x), int(r.y), int(r.w), int(r.h)));
        }
        monitor_ = m.monitor[a.head];
        if (a.head != 0) taskbar::set_head(a.head);
        taskbar::head_select();
        bar_at(B);
        ASSERT_TRUE(open_bar());
        ASSERT_TRUE(tooltip::init());
        if (!a.cards() && a.scale != 1) return;
        std::string items = "stats\nmic|1|0\n";
        for (int i = 0; i < ITEMS; ++i)
            items += "app" + std::to_string(i) + "|1|Item " + std::to_string(i) + "\n";
        root_.put(traypop::ITEMS_PATH, items);
        ASSERT_TRUE(make_all());
        if (!a.cards()) return;
        for (int i = 0; i < WINDOWS; ++i) {
            host::wserver::Other o;
            o.app = "app";
            o.title = "window " + std::to_string(i);
            host::wserver::open_other(o);
        }
        for (int i = 0; i < NOTES; ++i)
            host::notify::post(1, "notification " + std::to_string(i));
    }
    Box monitor_;

    // The bar moved to an edge, as a new setting moves it.
    static void edge(u64 e) {
        bar_at(e);
        testing::internal::CaptureStdout();
        taskbar::geometry_apply();
        testing::internal::GetCapturedStdout();
    }

    // The bar's band along an edge of its monitor, its thickness the
    // settings' (a side bar's in logical pixels), and the room beside it.
    Box band(u64 e) const {
        const Box& m = monitor_;
        const bool side = e == L || e == R;
        const i64 t =
            side ? i64(taskbar::config().width) * screen::ui_scale() : i64(taskbar::config().height);
        switch (e) {
        case T:
            return {m.x, m.y, m.w, t};
        case L:
            return {m.x, m.y, t, m.h};
        case R:
            return {m.x + m.w - t, m.y, t, m.h};
        default:
            return {m.x, m.y + m.h - t, m.w, t};
        }
    }
    Box room(u64 e) const {
        const Box& m = monitor_;
        const Box b = band(e);
        switch (e) {
        case T:
            return {m.x, m.y + b.h, m.w, m.h - b.h};
        case L:
            return {m.x + b.w, m.y, m.w - b.w, m.h};
        case R:
            return {m.x, m.y, m.w - b.w, m.h};
        default:
            return {m.x, m.y, m.w, m.h - b.h};
        }
    }

    // The scroll boxes of a popup's window.
    static std::vector<scroll::ScrollState*> scroll_boxes(Popup p) {
        std::vector<scroll::ScrollState*> out;
        zel::select_window(ops(p).slot());
        const scene::Scene* sc = zel::scene();
        for (u64 id = 0; id < scene::node_count(sc); ++id)
            if (scene::kind(sc, id) == scene::kind_scroll && scene::scroll_state(sc, id))
                out.push_back(scene::scroll_state(sc, id));
        zel::select_window(0);
        return out;
    }

    // A card: within the room, beside its anchor where it has one, and,
    // where its content and its scroll bar fit the room's width, no
    // sideways bar and nothing moved by a sideways turn.
    static void card(Popup p, const Box& r) {
        SCOPED_TRACE(ops(p).name);
        toggle(p);
        const Box win = window_box(p);
        EXPECT_TRUE(within(win, r)) << "[place] " << show(win) << " outside the room " << show(r);
        if (p == QUICK) {
            EXPECT_TRUE(against_the_bar(win)) << "[place] " << show(win) << " not beside the bar";
        }
        if (p == CALENDAR || p == TRAY) {
            EXPECT_TRUE(against_the_bar(win)) << "[place] " << show(win) << " not beside the bar";
            const Box at = anchor();
            const bool over = taskbar::vertical() ? win.y < at.y + at.h && win.y + win.h > at.y
                                                  : win.x < at.x + at.w && win.x + win.w > at.x;
            EXPECT_TRUE(over) << "[place] " << show(win) << " not along its anchor " << show(at);
        }
        bool fits = false;
        for (scroll::ScrollState* st : scroll_boxes(p)) {
            if (scroll::content_w(st) + scroll::bar_thickness(st) > double(r.w)) continue;
            fits = true;
            EXPECT_FALSE(scroll::has_h_bar(st))
                << "[sideways] a sideways bar: content " << scroll::content_w(st) << " wide in a view "
                << scroll::viewport_w(st) << " wide, room " << r.w;
        }
        if (fits) {
            for (int delta : {1, -1, -1}) {
                wheel(p, delta, true);
                for (scroll::ScrollState* st : scroll_boxes(p))
                    EXPECT_EQ(0.0, scroll::offset_x(st))
                        << "[sideways] a sideways turn of " << delta << " moved it";
            }
        }
        toggle(p);
    }

    // Tooltips with a short and a long text at either end of the bar, and
    // toasts with a short and a long text.
    static void bubbles(const Box& r) {
        const taskbar::Rect bar = taskbar::bar_rect();
        const auto shown = [](u64 slot) {
            zel::select_window(slot);
            const host::wserver::Info in = host::wserver::info(zel::window_handle());
            zel::select_window(0);
            return Box{in.x, in.y, in.w, in.h};
        };
        const Box ends[] = {{bar.x + 2, bar.y + 2, 0, 0}, {bar.x + bar.w - 3, bar.y + bar.h - 3, 0, 0}};
        for (const char* text : {"A window title", LONG_TITLE}) {
            for (const Box& p : ends) {
                testing::internal::CaptureStdout();
                taskbar::tip_show(text, u64(p.x), u64(p.y));
                testing::internal::GetCapturedStdout();
                const Box win = shown(tooltip::tip_slot());
                EXPECT_TRUE(within(win, r) && against_the_bar(win))
                    << "[tip] at " << p.x << "," << p.y << ": " << show(win) << " in the room " << show(r);
                taskbar::tip_hide();
            }
        }
        const i64 m = 12 * screen::ui_scale();
        for (const std::string& text : {std::string("Saved"), LONG_NOTE}) {
            testing::internal::CaptureStdout();
            taskbar::toast_show(text.c_str(), 1);
            testing::internal::GetCapturedStdout();
            const Box win = shown(tooltip::toast_slot());
            // Its margin from the room's corner, by the width it is shown with.
            const i64 x = r.w > win.w + m ? r.x + r.w - m - win.w : r.x;
            const i64 y = r.h > win.h + m ? r.y + m : r.y;
            EXPECT_TRUE(within(win, r) && win.x == x && win.y == y)
                << "[toast] " << text.size() << " bytes: " << show(win) << ", not at " << x << "," << y
                << " in the room " << show(r);
            testing::internal::CaptureStdout();
            taskbar::toast_hide();
            testing::internal::GetCapturedStdout();
        }
    }
};

TEST_P(EveryArrangement, EachPopupStaysBesideItsBarAndScrollsSidewaysOnlyWhenTooNarrow) {
    const Arranged& a = GetParam();
    boot(a);
    if (HasFatalFailure()) return;
    u64 turn = a.arrangement + a.head;
    for (u64 e : {B, T, L, R}) {
        SCOPED_TRACE(EDGES[e]);
        edge(e);
        const Box r = room(e), b = band(e);
        EXPECT_EQ(show(b), show(box(taskbar::bar_rect()))) << "[bar] not along its monitor's edge";
        bubbles(r);
        if (a.cards() || a.scale == 1) card(QUICK, r); // the popups are made there
        if (a.cards())
            for (int i = 0; i < CARDS_PER_EDGE; ++i)
                card(Popup(turn++ % QUICK), r);
        menu_at_the_pointer(BUTTON_MENU, r, monitor_);
        if (!taskbar::vertical()) menu_at_the_pointer(PIN_MENU, r, monitor_); // a side bar has no pins
    }
}

INSTANTIATE_TEST_SUITE_P(Monitors, EveryArrangement, ::testing::ValuesIn(arranged()),
                         [](const ::testing::TestParamInfo<Arranged>& info) {
                             const Arranged& a = info.param;
                             return std::to_string(a.arrangement) + "_head" + std::to_string(a.head) + "_s" +
                                    std::to_string(a.scale);
                         });

} // namespace

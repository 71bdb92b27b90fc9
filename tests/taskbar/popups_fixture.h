// The bar's five popups side by side for tests that treat them alike:
// each one's toggle (at an anchor on the bar where one is taken), poll and
// toolkit slot, all of them made, and all put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/wserver.h"
#include "sys/screen.h"
#include "taskbar/popups/calpop.h"
#include "taskbar/popups/notifc.h"
#include "taskbar/popups/qs_internal.h"
#include "taskbar/popups/taskview.h"
#include "taskbar/popups/traypop_internal.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"
#include "zel/app/zel.h"

namespace popuptest {

using i64 = std::int64_t;
using u64 = std::uint64_t;

// The context menus of a task button and of a pin come after the five
// popups: they have no toggle of their own (a secondary press opens them).
enum Popup { CALENDAR, TRAY, TASKVIEW, CENTRE, QUICK, POPUPS, BUTTON_MENU = POPUPS, PIN_MENU };

struct Box {
    i64 x = 0, y = 0, w = 0, h = 0;
};

struct Ops {
    const char* name;
    void (*toggle)(const Box& anchor);
    bool (*poll)();
    u64 (*slot)();
};

inline const Ops& ops(Popup p) {
    static const Ops table[POPUPS] = {
        {"calendar", [](const Box& a) { calpop::toggle(a.x, a.y, a.w, a.h); }, calpop::poll, calpop::slot},
        {"tray popup", [](const Box& a) { traypop::toggle(a.x, a.y, a.w, a.h, true, 3); }, traypop::poll,
         [] { return traypop::g.slot; }},
        {"task view", [](const Box&) { taskview::toggle(); }, taskview::poll, taskview::slot},
        {"notification centre", [](const Box&) { notifc::toggle(); }, notifc::poll, notifc::slot},
        {"quick settings", [](const Box&) { qs::toggle(); }, qs::poll, [] { return qs::g.slot; }},
    };
    return table[p];
}

// An anchor at the far end of the bar, where the clock and the chevron are.
inline Box anchor() {
    const taskbar::Rect bar = taskbar::bar_rect();
    const i64 s = screen::ui_scale();
    if (taskbar::vertical()) return {bar.x, bar.y + bar.h - 40 * s, bar.w, 40 * s};
    return {bar.x + bar.w - 100 * s, bar.y, 60 * s, bar.h};
}

// Opens or closes the popup (its log lines kept out of the test's output).
inline void toggle(Popup p) {
    testing::internal::CaptureStdout();
    ops(p).toggle(anchor());
    testing::internal::GetCapturedStdout();
}
inline void poll(Popup p) {
    testing::internal::CaptureStdout();
    ops(p).poll();
    testing::internal::GetCapturedStdout();
}

// Every popup made hidden, the work area handed to those that place
// themselves in it; false when one could not be made.
inline bool make_all() {
    testing::internal::CaptureStdout();
    const bool made = calpop::init() && traypop::init() && taskview::init() && notifc::init() && qs::init();
    taskbar::geometry_apply();
    testing::internal::GetCapturedStdout();
    return made;
}
inline void reset_all() {
    traypop::reset();
    taskview::reset();
    notifc::reset();
    qs::reset();
    host::wserver::release(0, 0, 1);
}

// The popup's window as the window server shows it.
inline host::wserver::Info window(Popup p) {
    zel::select_window(ops(p).slot());
    const u64 handle = zel::window_handle();
    zel::select_window(0);
    return host::wserver::info(handle);
}
inline u64 handle(Popup p) {
    zel::select_window(ops(p).slot());
    const u64 h = zel::window_handle();
    zel::select_window(0);
    return h;
}

// Turns the wheel over the middle of the popup: down is a negative turn,
// right a positive turn of the second wheel.
inline void wheel(Popup p, int delta, bool second) {
    const host::wserver::Info in = window(p);
    host::wserver::wheel(in.x + in.w / 2, in.y + in.h / 2, delta, second);
    poll(p);
}

// A secondary press on the bar's pin (the "files" app) or its task button
// (the "editor" app), the pointer at its middle: its menu opens.
inline void open_menu(Popup menu) {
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
    const bool on_pin = menu == PIN_MENU;
    const taskbar::Pin& pin = *taskbar::pin(0);
    const u64 ex = on_pin ? pin.x : b.x, ey = on_pin ? pin.y : b.y, ew = on_pin ? pin.w : b.w,
              eh = on_pin ? pin.h : b.h;
    ASSERT_NE(0u, ew) << "no element to press";
    const u64 x = ex + ew / 2, y = ey + eh / 2;
    host::wserver::pointer_move(int(bar.x + i64(x)), int(bar.y + i64(y)));
    testing::internal::CaptureStdout();
    taskbar::context_menu(x, y);
    testing::internal::GetCapturedStdout();
}

} // namespace popuptest

// The bars whose every window must keep its task button: (screen, scale,
// edge, pins, windows) on the screens and scales people use, shared by the
// layout's table and the painted one. The last window is the focused one.
// Rows marked `beyond` hold more windows than even the narrowest buttons
// can: there the task view must stand on the bar so that the rest stay
// reachable. Below the rows, a generated grid of bars whose windows come
// through the window list.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/wserver.h"
#include "taskbar/taskbar.h"
#include "taskbar/taskbar_internal.h"

namespace buttonrows {

using u64 = std::uint64_t;

struct Row {
    int w, h, scale;
    u64 edge, pins, windows;
    bool pins_run; // the pins are apps of the first windows
    u64 align, labels;
    bool beyond = false;
    bool narrowest = false; // the buttons come down to within a third of the narrowest
};

inline constexpr u64 B = taskbar::EDGE_BOTTOM, T = taskbar::EDGE_TOP, L = taskbar::EDGE_LEFT,
                     R = taskbar::EDGE_RIGHT, LEFT = taskbar::ALIGN_LEFT, MID = taskbar::ALIGN_CENTER,
                     ROOM = taskbar::LABELS_ROOM, NEVER = taskbar::LABELS_NEVER,
                     ALWAYS = taskbar::LABELS_ALWAYS;

inline constexpr Row ROWS[] = {
    // Bottom and top bars.
    {1366, 768, 1, B, 3, 9, false, LEFT, ROOM},
    {1920, 1080, 2, B, 3, 6, false, LEFT, ROOM},
    {1280, 720, 2, B, 3, 3, false, LEFT, ROOM},
    {1024, 600, 2, B, 3, 6, false, LEFT, ROOM},
    {1280, 720, 3, B, 3, 2, false, LEFT, ROOM},
    {1366, 768, 1, T, 10, 16, false, LEFT, ROOM},
    {1366, 768, 1, B, 3, 9, true, LEFT, ROOM},
    {1024, 600, 2, T, 4, 4, false, LEFT, ROOM},
    {1366, 768, 1, B, 3, 9, false, MID, ROOM},
    {1920, 1080, 2, T, 10, 16, false, MID, NEVER},
    {1280, 720, 3, B, 2, 3, false, MID, ALWAYS},
    // Down to the narrowest button at scales 3 and 4.
    {2560, 1440, 4, B, 2, 16, false, LEFT, ROOM, false, true},
    {1920, 1080, 3, B, 3, 14, false, LEFT, ROOM, false, true},
    {2560, 1440, 4, T, 2, 16, false, MID, NEVER, false, true},
    // Side bars: the few windows the column holds at full height, then
    // windows enough to overflow it at every scale.
    {1366, 768, 1, L, 3, 9, false, LEFT, ROOM},
    {1024, 600, 2, R, 3, 4, false, MID, ROOM},
    {1280, 720, 3, L, 3, 3, false, LEFT, ROOM},
    {1920, 1080, 2, R, 10, 9, true, LEFT, ROOM},
    {1024, 600, 1, L, 3, 16, false, LEFT, ROOM},
    {1366, 768, 1, R, 0, 16, false, MID, ROOM},
    {1024, 600, 2, L, 0, 6, false, LEFT, ROOM},
    {1366, 768, 2, L, 0, 10, false, LEFT, ROOM},
    {1280, 720, 2, L, 0, 8, false, LEFT, ROOM},
    {1920, 1080, 3, L, 0, 10, false, LEFT, ROOM},
    {1600, 900, 2, R, 0, 15, false, LEFT, ROOM},
    {1920, 1080, 2, R, 0, 14, false, MID, NEVER},
    {2560, 1440, 4, R, 0, 9, false, LEFT, ROOM},
    // More than the narrowest buttons hold.
    {1280, 720, 3, B, 3, 4, false, LEFT, ROOM, true},
    {1024, 600, 2, T, 4, 5, false, LEFT, ROOM, true},
    {1280, 720, 4, L, 0, 12, false, LEFT, ALWAYS, true},
    {1366, 768, 3, R, 0, 16, false, MID, ROOM, true},
};

inline std::string name(const Row& c) {
    return std::to_string(c.w) + "x" + std::to_string(c.h) + " scale " + std::to_string(c.scale) + " edge " +
           std::to_string(c.edge) + ", " + std::to_string(c.pins) + " pins, " + std::to_string(c.windows) +
           " windows" + (c.pins_run ? " (running)" : "") + " align " + std::to_string(c.align) + " labels " +
           std::to_string(c.labels);
}

// The row's settings, pins, windows (the last focused) and a usual tray.
inline void load(const Row& c) {
    taskbar::TaskbarConfig& cfg = taskbar::config();
    cfg.align = c.align;
    cfg.labels = c.labels;
    cfg.pin_count = c.pins;
    for (u64 p = 0; p < c.pins; ++p)
        std::strcpy(cfg.pins[p], ((c.pins_run ? "app" : "pin") + std::to_string(p)).c_str());
    taskbar::g.tasks.count = c.windows;
    for (u64 i = 0; i < c.windows; ++i) {
        taskbar::TaskButton& b = taskbar::g.tasks.button[i];
        b = taskbar::TaskButton{};
        std::strcpy(b.app, ("app" + std::to_string(i)).c_str());
        std::strcpy(b.title, ("Window " + std::to_string(i)).c_str());
        b.window_id = 100 + i;
        b.window_count = 1;
        b.group[0] = b.window_id;
        b.focused = i + 1 == c.windows;
    }
    std::strcpy(taskbar::field_text(taskbar::FIELD_NETWORK), "Online");
    std::strcpy(taskbar::field_text(taskbar::FIELD_VOLUME), "40%");
    std::strcpy(taskbar::field_text(taskbar::FIELD_BATTERY), "80%");
    std::strcpy(taskbar::field_text(taskbar::FIELD_CLOCK), "14:30");
}

// Where the tray begins: the left edge of its leftmost field, or the top
// of its highest one.
inline std::int64_t tray_start() {
    const bool vert = taskbar::vertical();
    std::int64_t tray = vert ? taskbar::window_rect().h : taskbar::window_rect().w;
    for (std::size_t f = 0; f < taskbar::TRAY_FIELDS; ++f) {
        const taskbar::TrayField& fl = *taskbar::tray_field(f);
        if (fl.w != 0) tray = std::min(tray, vert ? fl.y : fl.x);
    }
    return tray;
}

} // namespace buttonrows

// ---- A generated grid of bars ----------------------------------------------
//
// Bars over screens from 800x480 to 3840x2160, scales 1-4, the four edges,
// 0-5 pins, 0-40 windows of 1-24 apps in the stand-in's window list (which
// lists the first 32), any or no window focused, the task view and the
// chevron settings on and off, either alignment and every labels setting. Each screen, scale and edge gets
// the same number of cases, drawn from a fixed seed, and the neighbours of the button cap among them.

namespace buttonrows {

struct Grid {
    int w, h, scale;
    u64 edge, pins, windows, apps;
    u64 focus; // the focused window's index; `windows` for none
    bool taskview, chevron;
    u64 align, labels;
};

inline constexpr int GRID_SCREENS[][2] = {{800, 480},  {1024, 600},  {1280, 720},  {1366, 768},
                                          {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
inline constexpr int GRID_SCALES = 4;
inline constexpr u64 GRID_PINS = 5, GRID_WINDOWS = 40, GRID_APPS = 24;

// The app of window i: the apps take turns, so that each of the first
// `apps` windows opens an app of its own.
inline std::string grid_app(u64 i, u64 apps) {
    return "app" + std::to_string(i % apps);
}

// Pin p: an app among the running ones or past them (never running).
inline std::string grid_pin(u64 p, u64 apps) {
    return "app" + std::to_string((p * 5 + apps / 2) % (apps + 3));
}

// `per` cases for each screen, scale and edge, the first few of them one
// app either side of the cap with the last window focused.
inline std::vector<Grid> grid(u64 per, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Grid> out;
    const u64 edges[] = {B, T, L, R};
    for (const auto& sc : GRID_SCREENS) {
        for (int scale = 1; scale <= GRID_SCALES; ++scale) {
            for (u64 edge : edges) {
                for (u64 k = 0; k < per; ++k) {
                    Grid c{sc[0], sc[1], scale, edge, 0, 0, 1, 0, false, false, LEFT, ROOM};
                    c.pins = rng() % (GRID_PINS + 1);
                    c.taskview = rng() % 2;
                    c.chevron = rng() % 2;
                    c.align = rng() % 2 ? LEFT : MID;
                    c.labels = rng() % 3;
                    if (k < 2) { // 16 or 17 apps of a window each, the last focused
                        c.apps = c.windows = taskbar::MAX_BUTTONS + k;
                        c.focus = c.windows - 1;
                    } else {
                        c.windows = rng() % (GRID_WINDOWS + 1);
                        c.apps = 1 + rng() % GRID_APPS;
                        c.focus = rng() % (c.windows + 1);
                    }
                    out.push_back(c);
                }
            }
        }
    }
    return out;
}

inline std::string name(const Grid& c) {
    return std::to_string(c.w) + "x" + std::to_string(c.h) + " scale " + std::to_string(c.scale) + " edge " +
           std::to_string(c.edge) + ", " + std::to_string(c.pins) + " pins, " + std::to_string(c.windows) +
           " windows of " + std::to_string(c.apps) + " apps, focused " +
           (c.focus < c.windows ? std::to_string(c.focus) : std::string("none")) + ", taskview " +
           std::to_string(c.taskview) + " chevron " + std::to_string(c.chevron) + " align " +
           std::to_string(c.align) + " labels " + std::to_string(c.labels);
}

// The case's settings and pins, its windows opened in the stand-in's list
// and read by the bar, and a usual tray.
inline void load(const Grid& c) {
    taskbar::TaskbarConfig& cfg = taskbar::config();
    cfg.taskview = c.taskview;
    cfg.tray_chevron = c.chevron;
    cfg.align = c.align;
    cfg.labels = c.labels;
    cfg.pin_count = c.pins;
    for (u64 p = 0; p < c.pins; ++p)
        std::strcpy(cfg.pins[p], grid_pin(p, c.apps).c_str());
    host::wserver::reset();
    for (u64 i = 0; i < c.windows; ++i) {
        host::wserver::Other o;
        o.app = grid_app(i, c.apps);
        o.title = "Window " + std::to_string(i);
        o.w = o.h = 1;
        o.focus = i == c.focus;
        host::wserver::open_other(o);
    }
    taskbar::windows_update();
    std::strcpy(taskbar::field_text(taskbar::FIELD_NETWORK), "Online");
    std::strcpy(taskbar::field_text(taskbar::FIELD_VOLUME), "40%");
    std::strcpy(taskbar::field_text(taskbar::FIELD_BATTERY), "80%");
    std::strcpy(taskbar::field_text(taskbar::FIELD_CLOCK), "14:30");
}

} // namespace buttonrows

// The bar module of /bin/taskbar: the bar's settings file, its metrics and
// trace output, geometry, tray fields, task buttons, pins, layout, painting,
// input and automation, all as module-level state of one process (one bar
// per screen). The popups (quick settings, tray popup, calendar, task view,
// notification centre, tooltip and toast) are modules of their own beside it.
//
// Use: the program's main calls taskbar::main(args); the modules of the bar
// call each other through the functions declared here. Trace lines go
// through trace/trace_num/trace_end and are written only while tracing is on:
//
//     taskbar::trace("taskbar: conf edge=");
//     taskbar::trace_num(std::int64_t(taskbar::config().edge));
//     taskbar::trace_end();
//
// Conventions: a "none" index is the table size; bar rectangles are
// half-open and an element of width 0 is absent; layout arithmetic is
// unsigned; timers count 10-ms ticks of the monotonic clock.
#pragma once
#include <cstddef>
#include <cstdint>

namespace taskbar {

using u64 = std::uint64_t;
using i64 = std::int64_t;

// ---- Shared types --------------------------------------------------------

// A rectangle x, y, w, h in device pixels.
struct Rect {
    i64 x, y, w, h;
};

// The screen rectangle of the bar element that opened a popup.
struct AnchorRect {
    i64 x, y, w, h;
};

// The bar's edge (0 bottom, 1 top, 2 left, 3 right) and the screen's work
// area, handed to quick settings and the notification centre.
struct WorkArea {
    u64 edge;
    i64 x, y, w, h;
};

// ---- Settings file -------------------------------------------------------

inline constexpr std::size_t MAX_PINS = 10;
inline constexpr std::size_t PIN_BYTES = 24; // 23 characters and a NUL

// ---- Metrics and trace ---------------------------------------------------

// Trace output (written only while tracing is on; each call is one write).
bool trace_on();
void trace(const char* text);
// Outside text (titles, names, tips): control bytes are escaped.
void trace_outside(const char* text, std::size_t n);
void trace_num(i64 n);
void trace_end();

// ---- Geometry and screens ------------------------------------------------

// ---- Tray fields ---------------------------------------------------------

// ---- Window list, task buttons and symbols -------------------------------

// ---- Tray plugs and text fitting -----------------------------------------

// ---- Layout and automation -----------------------------------------------

// ---- Painting --------------------------------------------------------------

// ---- Input, menus, drags and tips ----------------------------------------

// ---- Start-up and main loop ----------------------------------------------

// Puts the whole module back as a new process has it (tests).
void reset();

} // namespace taskbar

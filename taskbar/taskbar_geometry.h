// Where the bar lies and which screen it serves: its band and window
// rectangle, the work area, popup placement, monitors and bar instances.
// Part of the bar module's public declarations, which taskbar.h gathers.
//
// Where the bar lies: a band of the configured thickness along one edge of
// its screen (head_rect), the rectangle its window takes now (the whole bar,
// or a 2-pixel strip while auto-hidden), and applying that to the window
// server: size, position, the reserved edge (strut), the layer, and the work
// area handed on to quick settings and the notification centre (cut to the
// bar's monitor and clear of the bar); and where a popup stands beside the
// bar. Device pixels, screen coordinates.
//
//     taskbar::geometry_update();   // after the settings or the screen changed
//     taskbar::geometry_apply();    // resize, move, strut, layer, work area
//     taskbar::Rect r = taskbar::bar_rect();
#pragma once
#include <cstddef>
#include <cstdint>

#include "taskbar/taskbar_types.h"

namespace taskbar {

// The side of the auto-hidden strip and its strut.
inline constexpr u64 HIDDEN_STRIP = 2;

// The configured thickness for an edge: the width setting for left and
// right, the height setting for bottom and top.
u64 thickness_of(u64 edge);
// A band of thickness t along the edge of head_rect; an edge other than
// top, left and right is the bottom.
Rect edge_rect(u64 edge, u64 t);
// Thickness, vertical flag and bar rectangle from the settings.
void geometry_update();
// The window rectangle from the shown flag.
void visible_rect();
// visible_rect, then resize (resize_failed keeps the answer), move, strut,
// layer, and the popups' room (popup_area) to the two sinks below, in this
// order; where the bar moved since the last apply, popups_follow_move.
void geometry_apply();
// "taskbar: geom ..." and "taskbar: work  ..." (tracing only).
void trace_geom();
// The bar placed anew after a re-read of its settings moved it (edge,
// height, width, auto-hide, on-top): traced, shown and applied.
void geometry_follow_settings();
// a - b, or 0 when b > a.
u64 sub_sat(u64 a, u64 b);

u64 thickness();
bool vertical();
Rect bar_rect();    // the whole bar at its edge
Rect window_rect(); // what the bar window takes now; its w, h are the bar's pixel size
bool shown();
void set_shown(bool on);
// The bar's screen: the whole screen until set (screens and bar instances
// set it from the chosen monitor).
Rect head_rect();
void set_head_rect(Rect r);
// The last resize of geometry_apply failed (retried by screen following).
bool resize_failed();
// The window-server handle of the bar window every call above works on.
u64 window_id();
void set_window_id(u64 id);
// Resizes the bar's toolkit window (slot 0) to w x h device pixels; true
// when that FAILED.
bool resize_surface(u64 w, u64 h);
// The work area the server reports for the bar window now.
WorkArea work_area();
// The bar's screen (head_rect) less the bar's band.
Rect head_less_bar();
// The room the bar's popups have: the work area cut to the bar's own
// monitor and clear of the bar. The server reports one work area for all
// monitors together and reserves only a strip for an auto-hidden bar, so
// neither alone keeps a popup on the bar's monitor and off the bar; a
// strip of the work area counts only where it lies along the monitor's
// side (not where the screen's edge runs through a monitor across the
// origin); with nothing of the work area left on the monitor, the monitor
// less the bar.
WorkArea popup_area();
// A popup's top-left corner, screen pixels.
struct Spot {
    i64 x, y;
};
// Where a w x h popup stands beside a bar of that edge, head (monitor)
// and band: on the bar's screen side, gap pixels from the anchor (a
// rectangle on the bar) and never onto the bar, at `along` along the bar
// (x on a bottom or top bar, y on a side bar), moved wholly onto the head
// as far as it fits there (a popup with no room beside the bar covers it
// rather than leave the head).
Spot place_beside(u64 edge, const Rect& head, const Rect& bar, const Rect& anchor, i64 along, i64 w, i64 h,
                  i64 gap);
// The same beside this bar.
Spot beside_bar(const Rect& anchor, i64 along, i64 w, i64 h, i64 gap);
// Where geometry_apply hands the work area: quick settings' anchor and the
// notification centre's bar geometry. Until installed (null again by
// reset), nowhere.
using WorkAreaFn = void (*)(const WorkArea& area);
void set_qs_anchor(WorkAreaFn fn);
void set_notifc_geometry(WorkAreaFn fn);

// Screens and bar instances. Every monitor gets a bar of its own, each in
// its own process: the primary instance (started without "--head") serves
// the first connected monitor and starts "/bin/taskbar --head n" for every
// other connected monitor n; an instance started with "--head n" serves
// monitor n alone and ends when it is disconnected. The main loop calls
// follow_screen every 8 schedule counts and ends after the turn
// in which screen_lost() became true:
//
//     taskbar::set_head(3);              // "--head 3" at start-up
//     taskbar::head_select();            // start-up: head_rect from the monitor
//     taskbar::follow_screen();          // every 8 counts of the main loop
//     if (taskbar::screen_lost()) { /* end the loop after this turn */ }

inline constexpr u64 HEAD_MAX = 7; // monitors 0..7
inline constexpr u64 MONITORS = HEAD_MAX + 1;
// A failed resize of the bar window is retried at most this often after a
// change of the screen.
inline constexpr u64 RESIZE_RETRIES_MAX = 30;

// "--head n": this instance serves monitor n (0..HEAD_MAX; others ignored).
void set_head(u64 n);
bool head_given();
u64 head();     // the monitor served: the given one, or the first connected
bool head_on(); // head_rect comes from a connected monitor, not the whole screen
// Re-reads the screen and the monitors, sets head_rect (and the working
// screen the popups place themselves in) to the chosen monitor, or the
// whole screen when it is not usable; true when the rectangle or the "on"
// flag changed.
bool head_select();
// Starts "/bin/taskbar --head n"; the process id or the system's error.
i64 spawn_head(u64 n);
// Primary only: starts a bar for every other connected monitor that has
// none yet (a failed start is tried again by the next follow).
void start_instances();
// Follows the monitors: a "--head" instance whose monitor is gone asks to
// quit; the primary starts an instance for every newly connected monitor;
// a changed screen re-places, lays out and repaints the bar; a failed
// resize is retried up to RESIZE_RETRIES_MAX times. A change of the
// monitors or the screen is acted on only once the next look finds it
// still so (head_select's reading counts as a look).
void follow_screen();
// The monitor of this "--head" instance is gone: the loop ends.
bool screen_lost();
u64 heads_started(); // bit n: an instance for monitor n runs (primary only)
u64 resize_retries();

} // namespace taskbar

// Bar geometry and placement: the band along the bar's edge of its screen,
// the rectangle the window takes (the 2-pixel strip while auto-hidden), and
// applying it to the window server in a fixed order: size, position, the
// reserved edge, the layer, then the work area to the popups that place
// themselves against it.
#include <algorithm>

#include "runtime/kcall.h"
#include "sys/screen.h"
#include "sys/wm.h"
#include "taskbar/taskbar_internal.h"
#include "zel/app/zel.h"

namespace taskbar {

namespace {

// The bar window is the first toolkit window of the process.
constexpr u64 BAR_SLOT = 0;

Rect whole_screen() {
    return {0, 0, screen::width(), screen::height()};
}

void trace_pair(const char* name, i64 v) {
    trace(name);
    trace_num(v);
}

// v moved so that [v, v + size) lies within [lo, lo + room), or to lo
// when it is larger.
i64 onto(i64 v, i64 size, i64 lo, i64 room) {
    if (v + size > lo + room) v = lo + room - size;
    return v < lo ? lo : v;
}

bool reads_well(i64 v) {
    return !kcall::is_error(v);
}

} // namespace

// ---- computing ---------------------------------------------------------------

// The side bar's width counts logical pixels: in device pixels its range
// leaves no room for a labelled start button at a larger UI scale.
u64 thickness_of(u64 edge) {
    const TaskbarConfig& c = config();
    return edge == EDGE_LEFT || edge == EDGE_RIGHT ? c.width * u64(screen::ui_scale()) : c.height;
}

Rect edge_rect(u64 edge, u64 t) {
    const Rect h = head_rect();
    const i64 ti = i64(t);
    switch (edge) {
    case EDGE_TOP:
        return {h.x, h.y, h.w, ti};
    case EDGE_LEFT:
        return {h.x, h.y, ti, h.h};
    case EDGE_RIGHT:
        return {h.x + h.w - ti, h.y, ti, h.h};
    default:
        return {h.x, h.y + h.h - ti, h.w, ti};
    }
}

void geometry_follow_settings() {
    trace_conf();
    geometry_update();
    set_shown(true);
    geometry_apply();
    trace_geom();
}

void geometry_update() {
    GeometryState& s = g.geometry;
    const u64 edge = config().edge;
    s.thickness = thickness_of(edge);
    s.vertical = edge == EDGE_LEFT || edge == EDGE_RIGHT;
    s.bar = edge_rect(edge, s.thickness);
}

void visible_rect() {
    GeometryState& s = g.geometry;
    s.window = s.shown ? s.bar : edge_rect(config().edge, HIDDEN_STRIP);
}

u64 sub_sat(u64 a, u64 b) {
    return b > a ? 0 : a - b;
}

// ---- applying ----------------------------------------------------------------

bool resize_surface(u64 w, u64 h) {
    if (!zel::select_window(BAR_SLOT)) return true;
    return !zel::resize_window(w, h);
}

WorkArea work_area() {
    const u64 win = window_id();
    return {config().edge, wm::work_x(win), wm::work_y(win), wm::work_w(win), wm::work_h(win)};
}

Rect head_less_bar() {
    const Rect h = head_rect(), bar = bar_rect();
    i64 x0 = h.x, y0 = h.y, x1 = h.x + h.w, y1 = h.y + h.h;
    switch (config().edge) {
    case EDGE_TOP:
        y0 = std::max(y0, bar.y + bar.h);
        break;
    case EDGE_LEFT:
        x0 = std::max(x0, bar.x + bar.w);
        break;
    case EDGE_RIGHT:
        x1 = std::min(x1, bar.x);
        break;
    default:
        y1 = std::min(y1, bar.y);
        break;
    }
    return {x0, y0, std::max<i64>(0, x1 - x0), std::max<i64>(0, y1 - y0)};
}

WorkArea popup_area() {
    const Rect room = head_less_bar();
    i64 x0 = room.x, y0 = room.y, x1 = room.x + room.w, y1 = room.y + room.h;
    const WorkArea w = work_area();
    if (reads_well(w.x) && reads_well(w.y) && reads_well(w.w) && reads_well(w.h) && w.w > 0 && w.h > 0) {
        // The work area is the screen from its origin less the strips
        // reserved along its edges, each across the screen's whole side. A
        // strip keeps the room off only where it lies beside the room and
        // reaches the room's side from outside: a monitor across the origin
        // or past the screen's far side has the screen's edge, and its
        // strip, running through it, not along its side.
        const i64 sw = screen::width(), sh = screen::height();
        const i64 wx1 = w.x + w.w, wy1 = w.y + w.h;
        const bool rows = y0 < sh && y1 > 0, columns = x0 < sw && x1 > 0; // beside the screen's sides
        const i64 ax0 = rows && w.x > 0 && x0 >= 0 ? std::max(x0, w.x) : x0;
        const i64 ay0 = columns && w.y > 0 && y0 >= 0 ? std::max(y0, w.y) : y0;
        const i64 ax1 = rows && wx1 < sw && x1 <= sw ? std::min(x1, wx1) : x1;
        const i64 ay1 = columns && wy1 < sh && y1 <= sh ? std::min(y1, wy1) : y1;
        if (ax0 < ax1 && ay0 < ay1) x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1;
    }
    return {config().edge, x0, y0, x1 - x0, y1 - y0};
}

Spot place_beside(u64 edge, const Rect& head, const Rect& bar, const Rect& anchor, i64 along, i64 w, i64 h,
                  i64 gap) {
    Spot p{along, along};
    switch (edge) {
    case EDGE_TOP:
        p.y = std::max(anchor.y + anchor.h + gap, bar.y + bar.h);
        break;
    case EDGE_LEFT:
        p.x = std::max(anchor.x + anchor.w + gap, bar.x + bar.w);
        break;
    case EDGE_RIGHT:
        p.x = std::min(anchor.x - gap, bar.x) - w;
        break;
    default:
        p.y = std::min(anchor.y - gap, bar.y) - h;
        break;
    }
    p.x = onto(p.x, w, head.x, head.w);
    p.y = onto(p.y, h, head.y, head.h);
    return p;
}

Spot beside_bar(const Rect& anchor, i64 along, i64 w, i64 h, i64 gap) {
    return place_beside(config().edge, head_rect(), bar_rect(), anchor, along, w, h, gap);
}

void geometry_apply() {
    GeometryState& s = g.geometry;
    const TaskbarConfig& c = config();
    visible_rect();
    const Rect r = s.window;

    s.resize_failed = resize_surface(u64(r.w), u64(r.h));
    trace_pair("taskbar: size w=", r.w);
    trace_pair(" h=", r.h);
    trace_pair(" rc=", s.resize_failed ? 1 : 0);
    trace_end();

    wm::move(s.window_id, r.x, r.y);

    // With auto-hide the strut stays the strip's, shown or not, so windows
    // may lie under the shown bar.
    const u64 strut = c.autohide ? HIDDEN_STRIP : s.thickness;
    const i64 rc = wm::set_strut(s.window_id, c.edge, strut);
    trace("taskbar: strut ");
    trace_pair("edge=", i64(c.edge));
    trace_pair(" size=", i64(strut));
    trace_pair(" rc=", rc);
    trace_end();

    wm::set_attr(s.window_id, wm::ATTR_LAYER, ontop_in_effect() ? wm::LAYER_TOP : wm::LAYER_NORMAL);

    // Each sink gets the area as the server reports it at its own turn.
    if (s.qs_anchor) s.qs_anchor(popup_area());
    if (s.notifc_geometry) s.notifc_geometry(popup_area());

    // Where the bar moved (another edge or thickness, the screen's size,
    // another monitor), the popups standing at its elements go with it.
    const bool moved = s.applied && (s.bar.x != s.applied_bar.x || s.bar.y != s.applied_bar.y ||
                                     s.bar.w != s.applied_bar.w || s.bar.h != s.applied_bar.h);
    s.applied = true;
    s.applied_bar = s.bar;
    if (moved) popups_follow_move();
}

void trace_geom() {
    const GeometryState& s = g.geometry;
    trace("taskbar: geom ");
    trace_pair("edge=", i64(config().edge));
    trace_pair(" x=", s.window.x);
    trace_pair(" y=", s.window.y);
    trace_pair(" w=", s.window.w);
    trace_pair(" h=", s.window.h);
    trace_pair(" vertical=", s.vertical ? 1 : 0);
    trace_pair(" thick=", i64(s.thickness));
    trace_pair(" shown=", s.shown ? 1 : 0);
    trace_end();
    const WorkArea a = work_area();
    trace("taskbar: work ");
    trace_pair(" x=", a.x);
    trace_pair(" y=", a.y);
    trace_pair(" w=", a.w);
    trace_pair(" h=", a.h);
    trace_end();
}

// ---- state -------------------------------------------------------------------

u64 thickness() {
    return g.geometry.thickness;
}

bool vertical() {
    return g.geometry.vertical;
}

Rect bar_rect() {
    return g.geometry.bar;
}

Rect window_rect() {
    return g.geometry.window;
}

bool shown() {
    return g.geometry.shown;
}

void set_shown(bool on) {
    g.geometry.shown = on;
}

Rect head_rect() {
    const Rect h = g.geometry.head;
    return h.w > 0 && h.h > 0 ? h : whole_screen();
}

void set_head_rect(Rect r) {
    g.geometry.head = r;
}

bool resize_failed() {
    return g.geometry.resize_failed;
}

u64 window_id() {
    return g.geometry.window_id;
}

void set_window_id(u64 id) {
    g.geometry.window_id = id;
}

void set_qs_anchor(WorkAreaFn fn) {
    g.geometry.qs_anchor = fn;
}

void set_notifc_geometry(WorkAreaFn fn) {
    g.geometry.notifc_geometry = fn;
}

} // namespace taskbar

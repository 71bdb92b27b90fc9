// Screens and bar instances: which monitor this bar serves, the working
// screen the popups place themselves in, the further bar processes of the
// primary instance, and following the monitors as they come and go.
#include "runtime/kcall.h"
#include "runtime/trace.h"
#include "sys/kernel.h"
#include "sys/screen.h"
#include "taskbar/taskbar_internal.h"

namespace taskbar {

namespace {

constexpr const char* PROGRAM = "/bin/taskbar";
constexpr const char* HEAD_ARG = "--head";
// The program's path, "--head" and the monitor's digit.
constexpr u64 SPAWN_ARGS = 3;

// Monitor fields of screen::monitor_field.
constexpr i64 MON_X = i64(kabi::display::MON_X), MON_Y = i64(kabi::display::MON_Y),
              MON_W = i64(kabi::display::MON_W), MON_H = i64(kabi::display::MON_H);
constexpr i64 LOOK_FIELDS[MONITOR_FIELDS] = {MON_X, MON_Y, MON_W, MON_H};

bool same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The rectangle of monitor m when it is connected and its sides read well
// and are positive. Its position is taken as it comes: a monitor left of or
// above the first one has a negative corner.
bool monitor_rect(u64 m, Rect* out) {
    if (m > HEAD_MAX || !screen::monitor_connected(i64(m))) return false;
    const i64 w = screen::monitor_field(i64(m), MON_W), h = screen::monitor_field(i64(m), MON_H);
    if (kcall::is_error(w) || kcall::is_error(h) || w <= 0 || h <= 0) return false;
    *out = {screen::monitor_field(i64(m), MON_X), screen::monitor_field(i64(m), MON_Y), w, h};
    return true;
}

u64 first_connected() {
    for (u64 m = 0; m < MONITORS; ++m)
        if (screen::monitor_connected(i64(m))) return m;
    return 0;
}

void trace_pair(const char* name, i64 v) {
    trace(name);
    trace_num(v);
}

// Written whether tracing is on or not, each piece a write of its own.
void write_follow_line(const Rect& head) {
    ::trace::put_text("taskbar: follow screen w=");
    ::trace::put_num(head.w);
    ::trace::put_text(" h=");
    ::trace::put_num(head.h);
    ::trace::put_text("\n");
}

// Re-reads the screen and every monitor.
MonitorLook look() {
    MonitorLook l{};
    screen::requery();
    l.screen_w = screen::width();
    l.screen_h = screen::height();
    for (u64 m = 0; m < MONITORS; ++m) {
        if (!screen::monitor_connected(i64(m))) continue;
        l.connected |= u64(1) << m;
        for (std::size_t f = 0; f < MONITOR_FIELDS; ++f)
            l.field[m][f] = screen::monitor_field(i64(m), LOOK_FIELDS[f]);
    }
    return l;
}

// Apply the geometry again and show it.
void replace_bar() {
    geometry_apply();
    layout();
    paint(true);
}

} // namespace

void set_head(u64 n) {
    if (n > HEAD_MAX) return;
    g.screens.head_given = true;
    g.screens.head = n;
}

bool head_given() {
    return g.screens.head_given;
}

u64 head() {
    return g.screens.head;
}

bool head_on() {
    return g.screens.head_on;
}

bool head_select() {
    ScreensState& s = g.screens;
    s.seen = look();
    const i64 sw = screen::width(), sh = screen::height();
    const u64 m = s.head_given ? s.head : first_connected();
    Rect r{0, 0, sw, sh};
    const bool on = monitor_rect(m, &r); // r stays the whole screen when not
    if (on) s.head = m;
    const bool changed = !same(r, g.geometry.head) || on != s.head_on;
    set_head_rect(r);
    s.head_on = on;
    screen::set_override(r.x, r.y, r.w, r.h);
    return changed;
}

i64 spawn_head(u64 n) {
    i64 rc = kabi::E_INVAL;
    if (n <= HEAD_MAX) {
        const char digit[2] = {char('0' + n), '\0'};
        const char* const argv[SPAWN_ARGS + 1] = {PROGRAM, HEAD_ARG, digit, nullptr};
        rc = sys::sys_spawn(PROGRAM, argv, SPAWN_ARGS);
    }
    trace_pair("taskbar: head my=", i64(n));
    trace_pair(" spawn", rc);
    trace_end();
    return rc;
}

void start_instances() {
    ScreensState& s = g.screens;
    if (s.head_given) return;
    for (u64 m = 0; m < MONITORS; ++m) {
        const u64 bit = u64(1) << m;
        if (m == s.head || !screen::monitor_connected(i64(m))) {
            s.heads_started &= ~bit;
        } else if (!(s.heads_started & bit)) {
            s.heads_started |= bit;
            // A start that failed is tried again at the next call.
            if (kcall::is_error(spawn_head(m))) s.heads_started &= ~bit;
        }
    }
}

void follow_screen() {
    ScreensState& s = g.screens;
    // A change is taken once a second look finds it still so: a monitor
    // that drops out for less than a look would else end a "--head"
    // instance whose monitor stays, or start a second bar for it, as each
    // process happened to see it or not.
    if (const MonitorLook now = look(); !(now == s.seen)) {
        s.seen = now;
        return;
    }
    // The primary always serves the first connected monitor, so a "--head"
    // instance whose monitor has become the first one would be its second
    // bar there: it ends, as it does when its monitor goes.
    if (s.head_given && (!screen::monitor_connected(i64(s.head)) || s.head == first_connected())) {
        s.quit = true;
        return;
    }
    // The monitor is chosen before the instances are started, so that the
    // one the primary takes over this turn gets no instance of its own.
    const bool moved = head_select();
    start_instances();
    if (moved) {
        write_follow_line(g.geometry.head);
        geometry_update();
        set_shown(true);
        replace_bar();
        trace_pair("taskbar: head my=", i64(s.head));
        trace_pair(" on=", s.head_on ? 1 : 0);
        trace_end();
        trace_geom();
        s.resize_retries = 0;
    } else if (resize_failed() && s.resize_retries < RESIZE_RETRIES_MAX) {
        ++s.resize_retries;
        replace_bar();
    }
}

bool screen_lost() {
    return g.screens.quit;
}

u64 heads_started() {
    return g.screens.heads_started;
}

u64 resize_retries() {
    return g.screens.resize_retries;
}

} // namespace taskbar

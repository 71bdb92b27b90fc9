#include "host/screen.h"

#include <string>

#include "abi/calls.h"
#include "abi/display.h"
#include "abi/errors.h"
#include "host/gateway.h"
#include "host/scenario.h"

namespace host::screen {
namespace {

namespace op = kabi::display;

// The screen at boot, unless the scenario says otherwise.
constexpr int BOOT_W = 1920, BOOT_H = 1080, BOOT_SCALE = 1;
// A screen side from the scenario: 1..SIDE_MAX pixels.
constexpr std::int64_t SIDE_MAX = 8192;
// A monitor's rectangle from the scenario: corner within +-RECT_MAX, sides
// 1..RECT_MAX.
constexpr std::int64_t RECT_MAX = 65535;

int g_w = BOOT_W, g_h = BOOT_H, g_scale = BOOT_SCALE;
ComposeHook g_hook = nullptr;
int g_px = 0, g_py = 0;
std::uint64_t g_buttons = 0;
// A program polls the buttons once a turn, so a press released between two
// polls (a touch pad's tap, a synthetic click) would never be seen. The real
// window server keeps a press visible until the program has polled it, and
// the stand-in does the same: a press released before any read saw it stays
// latched, read as held, until the program waits after a read saw it (the
// end of its turn). A press a read saw is released at once, so the latch
// looks like a short press held through one turn.
// The release is kept the same way: where the button goes up and down again
// after a read saw it held, the new press is held back, read as up, until
// the program waits after a read saw it so. Without it two clicks would
// read as one long press, and a program that looks for a fresh press
// (down now, up at its last poll) would miss the second.
std::uint64_t g_unread = 0;         // pressed, and no read since
std::uint64_t g_latched = 0;        // released before any read saw the press
std::uint64_t g_latched_read = 0;   // latched and seen by a read: ends at the next wait
std::uint64_t g_last_read = 0;      // what the last read answered
std::uint64_t g_held_back = 0;      // pressed again after a read saw it held: reads as up
std::uint64_t g_held_back_read = 0; // held back and seen by a read: ends at the next wait
int g_cursor = -1;
Monitor g_mon[MAX_MONITORS];
int g_mon_n = 0; // 0: the default monitor, the whole screen
int g_active_mon = 0;

// The default monitor (the whole screen) becomes a real entry, so that a
// monitor added or changed next stands beside it instead of replacing it.
void keep_default_monitor() {
    if (g_mon_n == 0) {
        g_mon[0] = {0, 0, g_w, g_h, true};
        g_mon_n = 1;
    }
}

bool parse_rect(const scenario::Words& w, std::size_t at, int out[4], std::string* err) {
    std::int64_t v[4];
    for (int i = 0; i < 4; ++i)
        if (!scenario::parse_int(w[at + i], &v[i]) || v[i] < (i < 2 ? -RECT_MAX : 1) || v[i] > RECT_MAX) {
            *err = "bad monitor rectangle";
            return false;
        }
    for (int i = 0; i < 4; ++i)
        out[i] = int(v[i]);
    return true;
}

bool setup_monitor(const scenario::Words& w, std::string* err) {
    int r[4];
    if (!scenario::expect_words(w, 5, err) || !parse_rect(w, 1, r, err)) return false;
    if (!add_monitor(r[0], r[1], r[2], r[3])) {
        *err = "at most 8 monitors";
        return false;
    }
    return true;
}

bool parse_monitor_index(const std::string& s, int* out, std::string* err) {
    std::int64_t n;
    if (!scenario::parse_int(s, &n) || n < 0 || n >= MAX_MONITORS) {
        *err = "monitor number must be 0 to 7";
        return false;
    }
    *out = int(n);
    return true;
}

// "monitor-connect N [X Y W H]": connects monitor N (a new one at the end
// when N is the count and a rectangle is given).
bool act_monitor_connect(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int n, r[4] = {0, 0, 0, 0};
    bool rect = w.size() == 6;
    if (w.size() != 2 && !rect) {
        *err = "expected: monitor-connect N [X Y W H]";
        return false;
    }
    if (!parse_monitor_index(w[1], &n, err) || (rect && !parse_rect(w, 2, r, err))) return false;
    *out = [n, rect, r] {
        if (rect && n >= monitor_count()) {
            keep_default_monitor();
            add_monitor(r[0], r[1], r[2], r[3]);
            return;
        }
        if (rect && n < g_mon_n) g_mon[n] = {r[0], r[1], r[2], r[3], true};
        set_monitor_connected(n, true);
    };
    return true;
}

bool act_monitor_disconnect(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int n;
    if (!scenario::expect_words(w, 2, err) || !parse_monitor_index(w[1], &n, err)) return false;
    *out = [n] { set_monitor_connected(n, false); };
    return true;
}

// Screen size, pointer, UI scale and monitors.
std::int64_t sys_display_input(const std::uint64_t a[6]) {
    switch (a[0]) {
    case op::WIDTH:
        return g_w;
    case op::HEIGHT:
        return g_h;
    case op::POINTER_X:
        return g_px;
    case op::POINTER_Y:
        return g_py;
    case op::BUTTONS:
        g_unread &= g_held_back; // a press held back is not seen yet
        g_latched_read |= g_latched & ~g_held_back;
        g_held_back_read |= g_held_back;
        g_last_read = (g_buttons | g_latched) & ~g_held_back;
        return std::int64_t(g_last_read);
    case op::UI_SCALE:
        return g_scale;
    case op::MONITORS:
        return monitor_count();
    case op::MONITOR_FIELD: {
        if (a[1] >= std::uint64_t(monitor_count())) return kabi::E_INVAL;
        Monitor m = monitor(int(a[1]));
        switch (a[2]) {
        case op::MON_X:
            return m.x;
        case op::MON_Y:
            return m.y;
        case op::MON_W:
            return m.w;
        case op::MON_H:
            return m.h;
        case op::MON_CONNECTED:
            return m.connected ? 1 : 0;
        default:
            return kabi::E_INVAL;
        }
    }
    case op::MONITOR_ACTIVATE:
        if (a[1] != op::ACTIVATE_WORD || a[2] >= std::uint64_t(monitor_count())) return kabi::E_INVAL;
        g_active_mon = int(a[2]);
        return 0;
    default:
        return kabi::E_INVAL;
    }
}

// The pointer shape.
std::int64_t sys_cursor_set(const std::uint64_t a[6]) {
    if (a[0] > op::CURSOR_RESIZE) return kabi::E_INVAL;
    g_cursor = int(a[0]);
    return 0;
}

bool parse_size(const scenario::Words& w, int* out_w, int* out_h, std::string* err) {
    std::int64_t x, y;
    if (!scenario::expect_words(w, 3, err)) return false;
    if (!scenario::parse_int(w[1], &x) || !scenario::parse_int(w[2], &y) || x < 1 || y < 1 || x > SIDE_MAX ||
        y > SIDE_MAX) {
        *err = "screen size must be 1..8192 pixels each way";
        return false;
    }
    *out_w = int(x);
    *out_h = int(y);
    return true;
}

bool setup_screen(const scenario::Words& w, std::string* err) {
    int x, y;
    if (!parse_size(w, &x, &y, err)) return false;
    set_size(x, y);
    return true;
}

// "at T screen W H": the screen changes size (a display mode change).
bool act_screen(const scenario::Words& w, scenario::Action* out, std::string* err) {
    int x, y;
    if (!parse_size(w, &x, &y, err)) return false;
    *out = [x, y] { set_size(x, y); };
    return true;
}

bool setup_scale(const scenario::Words& w, std::string* err) {
    std::int64_t s;
    if (!scenario::expect_words(w, 2, err)) return false;
    if (!scenario::parse_int(w[1], &s) || s < op::UI_SCALE_MIN || s > op::UI_SCALE_MAX) {
        *err = "scale must be 1 to 4";
        return false;
    }
    set_ui_scale(int(s));
    return true;
}

} // namespace

bool install() {
    return scenario::add_setup("screen", setup_screen) && scenario::add_action("screen", act_screen) &&
           scenario::add_setup("scale", setup_scale) && scenario::add_setup("monitor", setup_monitor) &&
           scenario::add_action("monitor-connect", act_monitor_connect) &&
           scenario::add_action("monitor-disconnect", act_monitor_disconnect) &&
           gateway::add(kabi::SYS_DISPLAY_INPUT, sys_display_input) &&
           gateway::add(kabi::SYS_CURSOR_SET, sys_cursor_set);
}

int width() {
    return g_w;
}
int height() {
    return g_h;
}
int ui_scale() {
    return g_scale;
}
void set_size(int w, int h) {
    g_w = w;
    g_h = h;
}
void set_ui_scale(int s) {
    g_scale = s;
}

int pointer_x() {
    return g_px;
}
int pointer_y() {
    return g_py;
}
std::uint64_t pointer_buttons() {
    return g_buttons;
}
void set_pointer(int x, int y) {
    g_px = x;
    g_py = y;
}
void set_pointer_buttons(std::uint64_t bits) {
    const std::uint64_t pressed = bits & ~g_buttons, released = g_buttons & ~bits;
    // The read saw the press before: its latch has done its work, and the
    // latch from here on is the new press's.
    const std::uint64_t again = pressed & g_last_read;
    g_held_back |= again;
    g_latched &= ~again;
    g_latched_read &= ~again;
    g_latched |= released & g_unread;
    g_unread = (g_unread & ~released) | pressed;
    g_buttons = bits;
}
void program_waits() {
    g_latched &= ~g_latched_read;
    g_latched_read = 0;
    g_held_back &= ~g_held_back_read;
    g_held_back_read = 0;
}
int cursor_shape() {
    return g_cursor;
}

int monitor_count() {
    return g_mon_n == 0 ? 1 : g_mon_n;
}
Monitor monitor(int i) {
    if (i < 0 || i >= monitor_count()) return {};
    return g_mon_n == 0 ? Monitor{0, 0, g_w, g_h, true} : g_mon[i];
}
bool add_monitor(int x, int y, int w, int h) {
    if (g_mon_n >= MAX_MONITORS) return false;
    g_mon[g_mon_n++] = {x, y, w, h, true};
    return true;
}
bool set_monitor_connected(int i, bool on) {
    if (i < 0 || i >= monitor_count()) return false;
    keep_default_monitor();
    g_mon[i].connected = on;
    return true;
}
int active_monitor() {
    return g_active_mon;
}

void reset() {
    g_w = BOOT_W;
    g_h = BOOT_H;
    g_scale = BOOT_SCALE;
    g_px = g_py = 0;
    g_buttons = 0;
    g_unread = g_latched = g_latched_read = 0;
    g_last_read = g_held_back = g_held_back_read = 0;
    g_cursor = -1;
    g_mon_n = 0;
    g_active_mon = 0;
}

void compose(std::uint32_t* px, int w, int h) {
    for (long i = 0, n = long(w) * h; i < n; ++i)
        px[i] = DESKTOP;
    if (g_hook) g_hook(px, w, h);
}

void set_compose_hook(ComposeHook fn) {
    g_hook = fn;
}

} // namespace host::screen

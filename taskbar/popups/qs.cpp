// Quick settings: the panel's window, made hidden at start-up and then
// shown and hidden for the life of the process; its place in the work
// area, opening and closing, and the per-turn poll that follows the hot
// key, hands activated controls on, and closes on Escape or a press
// outside the panel.
#include <cstring>

#include "runtime/files.h"
#include "runtime/lx.h"
#include "runtime/trace.h"
#include "sys/screen.h"
#include "sys/sys.h"
#include "sys/wm.h"
#include "taskbar/popups/popcard.h"
#include "taskbar/popups/qs_internal.h"
#include "taskbar/taskbar.h"
#include "wlib/frame.h"
#include "wlib/wlib.h"
#include "zel/app/bridge.h"
#include "zel/app/zel.h"

namespace qs {

State g;

namespace {

constexpr u64 BAR_SLOT = 0;
constexpr i64 MARGIN = 4;
constexpr u64 FRAMES = 3;
constexpr u64 KEY_ESCAPE = 27;
constexpr i64 HOTKEY = 'a';
constexpr i64 NS_PER_US = 1000;
constexpr u64 PRIMARY = 1;
constexpr const char* TITLE = "Schnelleinst.";
// The tile images are only counted: one that holds more than a header.
constexpr const char* TILE_IMAGES[] = {"tile-fake", "tile-net",   "tile-hide",
                                       "tile-dark", "tile-power", "tile-tile"};
constexpr std::size_t IMAGE_BYTES = 1100, IMAGE_HEADER = 12, PATH_BYTES = 48;
constexpr char IMAGE_DIR[] = "/etc/netview/";

void pair(const char* key, i64 v) {
    trace(key);
    trace_num(v);
}

u64 count_tile_images() {
    static char image[IMAGE_BYTES];
    u64 n = 0;
    for (const char* name : TILE_IMAGES) {
        char path[PATH_BYTES];
        const std::size_t dir = sizeof IMAGE_DIR - 1, len = std::strlen(name);
        if (dir + len >= PATH_BYTES) continue;
        std::memcpy(path, IMAGE_DIR, dir);
        std::memcpy(path + dir, name, len + 1);
        const long got = files::read_all(path, image, IMAGE_BYTES);
        if (got > long(IMAGE_HEADER)) ++n;
    }
    return n;
}

// "qs: win id=" goes out whether tracing is on or not, in one write.
void write_window_id(i64 id) {
    ::trace::Line("qs: win id=").num(id).emit();
}

void on_work_area(const taskbar::WorkArea& a) {
    set_anchor(a.edge, a.x, a.y, a.w, a.h);
}

u64 sysid_for_bar() {
    return u64(g.sysid);
}

i64 micros_since(i64 request, i64 t) {
    return request != 0 && request < t ? (t - request) / NS_PER_US : 0;
}

bool made() {
    return g.slot != NO_SLOT;
}

} // namespace

// ---- trace ----

void init_trace() {
    g.tracing = files::exists("/etc/uitrace");
}

bool tracing() {
    return g.tracing;
}

void trace(const char* text) {
    if (g.tracing && text) ::trace::put_text(text);
}

void trace_num(i64 n) {
    if (g.tracing) ::trace::put_num(n);
}

void trace_end() {
    trace("\n");
}

// ---- slots and clock ----

void select_window() {
    if (made()) zel::select_window(g.slot);
}

void select_bar() {
    zel::select_window(BAR_SLOT);
}

i64 now_ns() {
    std::int64_t ns = 0;
    lx::clock_gettime(lx::clock_monotonic, &ns);
    return ns;
}

i64 window_sysid() {
    return g.sysid;
}

bool is_open() {
    return g.open;
}

popcard::Area open_area() {
    if (!g.open) return {};
    return {g.x, g.y, panel_width(), panel_height()};
}

i64 panel_x() {
    return g.x;
}

i64 panel_y() {
    return g.y;
}

u64 squeeze() {
    return g.squeeze;
}

void reset() {
    g = State{};
}

// ---- creation ----

bool init() {
    g = State{}; // one panel per process: everything as at its start
    init_trace();
    g.ascent = i64(wlib::text_ascent(wlib::FONT_UI, u64(font_px())));
    g.symbols = count_tile_images();
    pair("qs: symbols n=", i64(g.symbols));
    trace_end();
    taskbar::set_qs_anchor(on_work_area);
    taskbar::set_qs_window_sysid(sysid_for_bar);

    g.slot = zel::open_popup(0, 0, u64(panel_width()), u64(panel_height()), TITLE, wm::LAYER_POPUP,
                             {build_scene, nullptr});
    if (g.slot == zel::NONE) {
        g.slot = NO_SLOT;
        return false;
    }
    g.win_w = panel_width();
    g.win_h = panel_height();
    select_window();
    zel::set_keys_accepted(true);
    zel::set_focus_ring(true);
    g.handle = zel::window_handle();
    wm::set_attr(g.handle, wm::ATTR_HIDDEN, 1);
    select_bar();
    trace("qs: state ");
    trace_end();
    g.sysid = wm::query(g.handle, wm::Q_GLOBAL_ID);
    write_window_id(g.sysid);
    return true;
}

// ---- placement ----

namespace {

// The panel gives way to a work area too short for it: the media row goes
// first, then the tile labels keep one line; what still does not fit (a
// short screen at a large UI scale) is cut at the work area's edge and
// scrolls in the window. Until
// the bar hands a work area over, the panel is whole.
void fit() {
    const u64 was = g.squeeze;
    g.squeeze = SQUEEZE_NONE;
    g.cut_w = g.cut_h = 0;
    if (g.work_w > 0 && g.work_h > 0) {
        while (g.squeeze < SQUEEZE_ONE_LINE && panel_height() + MARGIN > g.work_h)
            ++g.squeeze;
    }
    const popcard::Fitted f =
        popcard::fit(panel_width(), panel_height(), {g.work_x, g.work_y, g.work_w, g.work_h});
    if (f.h < panel_height()) g.cut_h = f.h;
    if (f.w != panel_width()) g.cut_w = f.w;
    if (!made() || (g.squeeze == was && panel_width() == g.win_w && panel_height() == g.win_h)) return;
    g.win_w = panel_width();
    g.win_h = panel_height();
    select_window();
    zel::resize_window(u64(g.win_w), u64(g.win_h));
    zel::request_relayout();
    zel::request_repaint();
    select_bar();
    if (g.open) run_frames();
}

} // namespace

void set_anchor(u64 edge, i64 x, i64 y, i64 w, i64 h) {
    g.edge = edge;
    g.work_x = x;
    g.work_y = y;
    g.work_w = w;
    g.work_h = h;
    pair("qs: anchor e=", i64(edge));
    trace_end();
    pair("qs: geo x=", x);
    pair(" y=", y);
    pair(" w=", w);
    pair(" h=", h);
    trace_end();
    place();
}

void place() {
    fit();
    const i64 pw = panel_width(), ph = panel_height();
    const i64 X = g.work_x, Y = g.work_y, W = g.work_w, H = g.work_h;
    g.x = pw + 2 * MARGIN < W ? X + W - pw - MARGIN : X;
    // The room's own height decides, not its bottom's distance from the
    // origin: a monitor above the primary one has a negative bottom.
    g.y = H >= ph + MARGIN ? Y + H - ph - MARGIN : Y;
    if (g.edge == taskbar::EDGE_TOP) g.y = Y + MARGIN;
    if (g.edge == taskbar::EDGE_LEFT) g.x = X + MARGIN;
    // Never past the work area's edges: the panel is cut to it.
    if (W > 0 && H > 0) {
        g.x = popcard::onto(g.x, pw, X, W);
        g.y = popcard::onto(g.y, ph, Y, H);
    }
    pair("qs: geo x=", g.x);
    pair(" y=", g.y);
    pair(" w=", pw);
    pair(" h=", ph);
    trace_end();
    if (g.open) wm::move(g.handle, g.x, g.y);
}

bool contains(i64 x, i64 y) {
    return g.open && x >= g.x && x < g.x + panel_width() && y >= g.y && y < g.y + panel_height();
}

void refresh_sliders() {
    if (!made()) return;
    select_window();
    zel::set_value(KEY_BRIGHT, brightness_slider_value());
    zel::set_value(KEY_VOLUME, volume_slider_value());
    zel::request_relayout();
    select_bar();
}

void run_frames() {
    if (!made()) return;
    for (u64 i = 0; i < FRAMES; ++i)
        zel::run_window(g.slot);
}

// ---- opening and closing ----

void open(i64 request_ns) {
    if (g.open || !made()) return;
    g.request_ns = request_ns;
    popcard::scroll_home(&g.view);
    place();
    refresh_sliders();
    wm::move(g.handle, g.x, g.y);
    wm::set_attr(g.handle, wm::ATTR_HIDDEN, 0);
    g.open = true;
    // A press still held from the click that opened the panel is no press outside.
    g.button_was_down = (u64(screen::pointer_buttons()) & PRIMARY) != 0;

    const i64 t1 = now_ns();
    select_window();
    zel::request_repaint();
    select_bar();
    run_frames();
    const i64 t2 = now_ns();

    wm::window_request(u64(g.sysid), 0);
    wm::set_attr(g.handle, wm::ATTR_TAKES_KEYS, 1);
    // The keyboard goes to the panel's canvas at once, so Escape needs no click first.
    select_window();
    zel::focus_main_widget();
    select_bar();

    pair("qs: open x=", g.x);
    pair(" y=", g.y);
    pair(" w=", panel_width());
    pair(" h=", panel_height());
    pair(" edge=", i64(g.edge));
    pair(" up=", micros_since(g.request_ns, t1));
    pair(" us=", micros_since(g.request_ns, t2));
    pair(" ay=", g.work_y);
    trace_end();
    dump_layout();
}

void close(const char* reason) {
    if (!g.open) return;
    g.open = false;
    g.request_ns = 0;
    wm::set_attr(g.handle, wm::ATTR_HIDDEN, 1);
    trace("qs: closed by ");
    trace(reason);
    trace_end();
}

void toggle() {
    if (g.open)
        close("hotkey");
    else
        open(now_ns());
}

// ---- the poll ----

bool poll() {
    bool acted = false;
    const i64 serial = sys::hotkey_serial();
    if (serial != g.last_serial) {
        const i64 previous = g.last_serial;
        g.last_serial = serial;
        // A press from before the start is not acted on, unless it is the very first one.
        if ((previous != 0 || serial == 1) && sys::hotkey_key() == HOTKEY) {
            const bool was_open = g.open;
            if (was_open)
                close("hotkey");
            else
                open(sys::hotkey_time());
            acted = g.open != was_open; // without a window nothing opens
        }
    }
    if (!g.open) return acted;

    wlib::run_frame();
    const u64 key = zel::run_window(g.slot);
    if (key != 0) {
        on_click(key);
        acted = true;
        if (!g.open) return true;
    }
    popcard::drop_hover_outside(g.slot, {g.x, g.y, panel_width(), panel_height()});

    select_window();
    const u64 nav = zel::take_key();
    const u64 count = zel::key_count();
    select_bar();
    if (count != g.last_keys) {
        g.last_keys = count;
        pair("qs: keyd=", i64(nav));
        trace_end();
    }
    if (nav == KEY_ESCAPE) {
        close("escape");
        return true;
    }

    const bool down = (u64(screen::pointer_buttons()) & PRIMARY) != 0;
    if (down && !g.button_was_down && !contains(screen::pointer_x(), screen::pointer_y())) {
        close("outside");
        acted = true;
    }
    g.button_was_down = down;
    return acted;
}

bool retheme() {
    bridge::load_palette();
    if (!made()) return false;
    select_window();
    zel::request_relayout();
    select_bar();
    if (!g.open) return false;
    run_frames();
    return true;
}

} // namespace qs

// The bar window's input: the per-turn poll of the window library's and the
// bar window's frames, the event hook that takes every button and motion
// event of the bar before the toolkit sees it, and keyboard mode, in which
// keys reach the bar's scene and move the focus over its automation
// elements.
#include "sys/screen.h"
#include "taskbar/taskbar_internal.h"
#include "wlib/frame.h"
#include "zel/app/zel.h"

namespace taskbar {
namespace {

constexpr u64 BAR_SLOT = 0;
// AppEvent kinds the hook acts on, and the secondary button's bit of the
// flags (the modifier bits beside it do not make it a primary press).
constexpr u64 EV_KEY = 1, EV_DOWN = 2, EV_UP = 3, EV_MOTION = 4;
constexpr i64 FLAG_SECONDARY = 2;
constexpr u64 KEY_ESC = 27;
constexpr std::int64_t PRIMARY_BUTTON = 1;

bool primary_down() {
    return (screen::pointer_buttons() & PRIMARY_BUTTON) != 0;
}

// An event position of the bar window; the window starts at 0, 0.
u64 bar_px(i64 v) {
    return v < 0 ? 0 : u64(v);
}

} // namespace

void input_poll() {
    if (!g.main.pixels_ready) return;
    input_turn();
    wlib::run_frame();
    const u64 r = zel::run_window(BAR_SLOT);
    if (r != 0) {
        a11y_activate(r);
        if (g.main.keys_on) keys_mode(false);
    }
    keys_watch();
}

void on_event(u64 kind, i64 x, i64 y, i64 flags, u64 key) {
    if (kind == EV_DOWN) {
        zel::consume_event();
        const u64 bx = bar_px(x), by = bar_px(y);
        if ((flags & FLAG_SECONDARY) != 0) {
            context_menu(bx, by);
            return;
        }
        // A primary press while one is still held ends that one first: its
        // release went unseen.
        drags_release(x, y);
        const u64 i = pin_at(bx, by);
        if (i < pin_count())
            pin_press_arm(i, bx, by); // the pin drag decides between click and drag
        else
            click(bx, by);
        return;
    }
    if (kind == EV_UP || kind == EV_MOTION) {
        zel::consume_event();
        // A release ends the press it belongs to now, before any press
        // after it in this turn's events is taken.
        if (kind == EV_UP) drags_release(x, y);
        return;
    }
    if (kind != EV_KEY) return;
    if (g.main.keys_on) {
        trace("taskbar: key n=");
        trace_num(i64(key));
        trace_end();
        if (key == KEY_ESC) keys_mode(false);
    }
    menu_key(key);
}

void keys_mode(bool on) {
    MainState& m = g.main;
    if (!m.pixels_ready) return;
    zel::select_window(BAR_SLOT);
    m.keys_on = on;
    zel::set_keys_accepted(on);
    zel::set_focus_ring(on); // the hit areas are invisible: the ring shows where the focus is
    if (on) {
        zel::focus_main_widget();
        zel::focus_key(std::uint32_t(A11Y_START));
        m.keys_button = primary_down();
        trace("taskbar: keys on");
    } else {
        zel::focus_key(0);
        trace("taskbar: keys off ");
    }
    trace_end();
    zel::request_relayout();
}

void keys_watch() {
    MainState& m = g.main;
    if (!m.keys_on) return;
    const bool b = primary_down();
    if (b && !m.keys_button) keys_mode(false);
    m.keys_button = b;
}

bool keys_on() {
    return g.main.keys_on;
}

} // namespace taskbar

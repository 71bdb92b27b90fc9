// The frame loop.
#include "wlib/frame.h"

#include "abi/wserver.h"
#include "runtime/kcall.h"
#include "runtime/lx.h"
#include "sys/kernel.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "wlib/a11y.h"
#include "wlib/anim.h"
#include "wlib/event.h"
#include "wlib/keys.h"
#include "wlib/menu.h"
#include "wlib/pointer.h"
#include "wlib/repaint.h"
#include "wlib/window.h"

namespace wlib {
namespace {

constexpr i64 NS_PER_MS = 1000000;
// Canvas ring entries kept free for the Escape a window's last byte may be.
constexpr u64 ESCAPE_ROOM = 1;

struct State {
    u64 idle;      // quiet frames in a row
    u64 last_poll; // clock tick of the last theme poll
    bool running;  // inside run_frame
    bool carried;  // a menu choice made outside a frame waits
    FrameResult carry;
    kabi::InputEvent event; // the one buffer the server writes into
};

State g{};

bool same(const FrameResult& a, const FrameResult& b) {
    return a.widget_plus_1 == b.widget_plus_1 && a.kind == b.kind && a.value == b.value &&
           a.window == b.window;
}

void window_closed(u64 slot) {
    win_set(slot, W_SERVER_ID, 0);
    if (slot == menu_window())
        menu_set_result(MENU_CANCELLED);
    else if (win_get(slot, W_TYPE) == WIN_ORDINARY)
        set_windows_alive(false);
}

// Hands one event on; false when it closed the window.
bool dispatch(u64 slot, const kabi::InputEvent& e) {
    const u64 a = kabi::event_a(e), b = kabi::event_b(e), c = kabi::event_c(e);
    switch (e.type) {
    case kabi::EV_KEY:
        on_key(slot, a);
        break;
    case kabi::EV_PRESS:
        on_button_down(slot, a, b, c);
        break;
    case kabi::EV_RELEASE:
        on_button_up(slot, a, b);
        break;
    case kabi::EV_MOTION:
        on_pointer_move(slot, a, b, c);
        break;
    case kabi::EV_WHEEL:
        on_wheel(slot, a, b, c);
        break;
    case kabi::EV_WHEEL2:
        on_wheel2(slot, a, b, c);
        break;
    case kabi::EV_CLOSED:
        window_closed(slot);
        return false;
    case kabi::EV_RESIZED:
        window_resized(slot, a, b);
        break;
    case kabi::EV_A11Y:
        a11y_action(slot, a);
        break;
    default:
        break; // read and dropped
    }
    return true;
}

// Every live window's events, at most FRAME_EVENTS each, and no more than
// the canvas ring holds: an event pushes at most one entry, and the lone
// Escape after a window's events one more, so reading stops while that
// room is left and the rest wait in the server for the next frame. Only
// when nothing drained the ring since the last frame does each window
// still get one event read, so that a window is never stuck (its oldest
// canvas entry then goes, as a full ring's does): the number read.
u64 read_events() {
    u64 read = 0;
    const bool undrained = event_room() <= ESCAPE_ROOM;
    for (u64 slot = 0; slot < window_count(); ++slot) {
        const u64 id = window_server_id(slot);
        if (id == 0) continue;
        for (u64 n = 0; n < FRAME_EVENTS; ++n) {
            if (event_room() <= ESCAPE_ROOM && !(undrained && n == 0)) break;
            if (kcall::call(wm::SYS_WINDOW_POLL_EVENT, id, kcall::ptr(&g.event)) != 1) break;
            ++read;
            if (!dispatch(slot, g.event)) break;
        }
        // An ESC that no byte followed in this frame was the Escape key.
        if (key_take_lone_escape()) key_dispatch(slot, KEY_ESCAPE);
    }
    return read;
}

// A result posted for the menu's window is the menu's choice: it closes the
// menu and the frame reports it for the menu's owner; a cancel reports
// nothing.
void settle_menu(bool carried) {
    const FrameResult r = frame_result();
    if (r.widget_plus_1 == 0) return;
    const u64 menu = menu_window();
    if (menu < MAXWIN && r.window == menu) {
        menu_set_result(r.value);
        menu_close();
    } else if (!carried || !same(r, g.carry)) {
        return;
    }
    // A choice carried over from outside a frame whose menu the caller
    // closed meanwhile is reported all the same.
    if (r.value == MENU_CANCELLED) result_reset();
}

void back_off(bool busy) {
    if (busy) {
        g.idle = 0;
        return;
    }
    ++g.idle;
    if (!idle_sleep_enabled() || g.idle <= IDLE_YIELD_FRAMES)
        lx::sched_yield();
    else if (g.idle > IDLE_SHORT_FRAMES)
        lx::nanosleep(IDLE_LONG_MS * NS_PER_MS);
    else
        lx::nanosleep(IDLE_SHORT_MS * NS_PER_MS);
}

u64 now_ticks() {
    const i64 t = sys::sys_clock_ticks();
    return kcall::is_error(t) || t < 0 ? 0 : u64(t);
}

} // namespace

u64 run_frame() {
    g.running = true;
    result_reset();
    // A carried choice counts only while its menu's result still holds
    // it: a menu opened since has started afresh.
    const bool carried = g.carried && menu_result() == g.carry.value;
    g.carried = false;
    if (carried) set_frame_result(g.carry);
    const u64 events = read_events();
    settle_menu(carried);
    periodic_refresh();
    const bool animating = anim_tick() > 0;
    caret_tick();
    const u64 pixels = paint_timed();
    a11y_publish(events > 0 || pixels > 0);
    back_off(events > 0 || pixels > 0 || animating);
    g.running = false;
    const FrameResult r = frame_result();
    return r.widget_plus_1 != 0 ? r.widget_plus_1 - 1 : MAXWD;
}

bool periodic_refresh() {
    const u64 now = now_ticks();
    if (now < g.last_poll + THEME_POLL_TICKS) return false;
    g.last_poll = now;
    if (!theme::poll()) return false;
    for (u64 slot = 0; slot < window_count(); ++slot)
        invalidate_window(slot);
    return true;
}

u64 idle_count() {
    return g.idle;
}

bool frame_running() {
    return g.running;
}

void frame_carry_menu_choice(const FrameResult& r) {
    g.carried = true;
    g.carry = r;
}

void frame_reset() {
    g = State{};
}

} // namespace wlib

// One frame of the live toolkit window: follow a size change, build and
// paint the first time, drain the canvas's queued events (the app's event
// hook first, then an open dialog or menu, wheel, pointer and keys into
// the components and the scene runner), collect the frame's result, blink
// the caret, poll the value widgets, rebuild when asked and paint when the
// runner wants it.
#include "runtime/lx.h"
#include "sys/sys.h"
#include "wlib/wlib.h"
#include "zel/app/dialog.h"
#include "zel/app/editor.h"
#include "zel/app/list.h"
#include "zel/app/menu.h"
#include "zel/app/picker.h"
#include "zel/app/scenetip.h"
#include "zel/app/textarea.h"
#include "zel/app/zel_internal.h"

namespace zel {

namespace {

// Pointer buttons of the window server's mask and of the runner.
constexpr i64 BUTTON_PRIMARY = 0x1, BUTTON_SECONDARY = 0x2, BUTTON_EXTEND = 0x8;
constexpr std::uint32_t RUNNER_PRIMARY = 1;
constexpr std::uint32_t WHEEL_UP = 4, WHEEL_DOWN = 5, WHEEL_LEFT = 6, WHEEL_RIGHT = 7;
// Wheel steps one event may move; rows a list moves per step.
constexpr i64 WHEEL_LIMIT = 16;
constexpr u64 LIST_ROWS_PER_STEP = 3;
constexpr u64 KEY_TAB = 9, KEY_BACK_TAB = 267;
constexpr u64 PRINTABLE_FIRST = 32, PRINTABLE_LAST = 126;
constexpr u64 CARET_PERIOD_MS = 500;

void write_counter_line(const char* head, u64 n) {
    char buf[TRACE_LIMIT + 1];
    u64 pos = trace_append_str(buf, 0, head);
    pos = trace_append_uint(buf, pos, n);
    buf[pos++] = '\n';
    (void)lx::write(1, buf, pos);
}

bool valid_node(const WindowState& w, u64 node) {
    return node != scene::NONE && node < scene::node_count(&w.scene);
}

void caret_on(WindowState& w) {
    w.caret_visible = 1;
    w.blink_ms = app::now_ms();
    request_repaint();
}

// The focused node's share of a key; e is the running result.
u64 key_event(WindowState& w, u64 key, u64 e) {
    w.key_count += 1;
    w.last_key = key;
    runner::SceneRunner* r = &w.runner;
    const u64 f = runner::focused_node(r);
    u64 field = NONE, list_index = NONE, host = NONE;
    if (valid_node(w, f)) {
        field = field_of_node(f);
        list_index = list::index_of_node(f);
        host = editor::view_host_index(f);
    }
    if (key == KEY_BACK_TAB) {
        runner::key(r, runner::nav_tab, runner::MOD_SHIFT);
        caret_on(w);
    } else if (host != NONE && key != KEY_TAB) {
        editor::view_key(w.editors.view[host], key);
        caret_on(w);
    } else if (list_index != NONE && key != KEY_TAB) {
        const u64 k = list::key(list_index, key);
        if (k) e = k;
    } else if (valid_node(w, f) && f == w.textarea.node && key != KEY_TAB) {
        textarea::key(key, node_h(f));
    } else if (field == NONE || key == KEY_TAB) {
        w.take_key = key;
        const u32 nav = nav_code(key);
        if (nav != 0)
            runner::key(r, nav, 0);
        else if (key >= PRINTABLE_FIRST && key <= PRINTABLE_LAST)
            runner::character(r, std::uint32_t(key), 0);
    } else {
        const u64 k = field_key_event(field, key);
        if (k) e = k;
    }
    return e;
}

u64 pointer_down(WindowState& w, const app::AppEvent& ev, u64 r) {
    const i64 x = ev.x, y = ev.y;
    w.ring_shown = false; // the pointer chose: a ring is for keyboard use
    scenetip::hide();
    if (sys::drag_active()) sys::drag_end();
    w.pointer_x = x;
    w.pointer_y = y;
    runner::pointer_move(&w.runner, double(x), double(y));
    runner::button_down(&w.runner, double(x), double(y), RUNNER_PRIMARY);
    field_click(x, y);
    textarea::click(x, y);
    const u64 picked = picker::press(x, y);
    const u64 e1 = picked ? picked : r;
    const u64 host = editor::view_host_at(x, y);
    if (host != NONE) {
        const u64 n = w.editors.node[host];
        const i64 hx = node_x(n), hy = node_y(n);
        const u64 doc = w.editors.view[host];
        if (!editor::view_scrollbar_drag(doc, hx, hy, node_w(n), node_h(n), x, y)) {
            editor::view_click(doc, hx, hy, x, y, (ev.flags & BUTTON_EXTEND) != 0);
            w.editors.drag = host;
        }
        caret_on(w);
    }
    const u64 l = list_at(x, y);
    if (l != NONE) {
        const u64 pressed = list::press(l, x, y, ev.flags);
        return pressed ? pressed : e1;
    }
    return e1;
}

u64 pointer_motion(WindowState& w, const app::AppEvent& ev, u64 r) {
    const i64 x = ev.x, y = ev.y;
    picker::drag(x, y);
    runner::pointer_move(&w.runner, double(x), double(y));
    w.pointer_x = x;
    w.pointer_y = y;
    const u64 host = w.editors.drag;
    if (host < EDITOR_HOSTS && (ev.flags & BUTTON_PRIMARY) && valid_node(w, w.editors.node[host])) {
        const u64 n = w.editors.node[host];
        editor::view_drag(w.editors.view[host], node_x(n), node_y(n), x, y);
        request_repaint();
    }
    const u64 dragged = list::drag(x, y, ev.flags);
    const u64 e = dragged ? dragged : r;
    if (!w.lists.drag_started && !sys::drag_active()) {
        list::update_hover(x, y);
        scenetip::pointer_moved(x, y);
    } else {
        list::update_drop_target(x, y);
    }
    list::update_pointer_shape(x, y);
    return e;
}

// Ends any list press; the drop lands on the list under the pointer (its
// key and row) or on none (key 0).
void end_list_press(ListTable& t) {
    t.press_list = NONE;
    t.drag_started = 0;
    t.scrollbar_list = NONE;
}

u64 drop(WindowState& w, const app::AppEvent& ev) {
    ListTable& t = w.lists;
    end_list_press(t);
    t.drop_target_list = NONE;
    t.drop_target_row = NONE;
    const u64 l = list_at(ev.x, ev.y);
    t.drop_key = l != NONE ? t.key[l] : 0;
    t.drop_row = l != NONE ? list::row_at(t.key[l], ev.x, ev.y) : NONE;
    t.drop_x = ev.x;
    t.drop_y = ev.y;
    request_repaint();
    return RESULT_DROP;
}

void pointer_up(WindowState& w, const app::AppEvent& ev) {
    picker::release();
    end_list_press(w.lists);
    list::end_column_resize();
    w.editors.drag = NONE;
    if (w.lists.drop_target_list != NONE) {
        w.lists.drop_target_list = NONE;
        w.lists.drop_target_row = NONE;
        request_repaint();
    }
    runner::button_up(&w.runner, double(ev.x), double(ev.y), RUNNER_PRIMARY);
}

// The event's result; r is the running one.
u64 route(WindowState& w, const app::AppEvent& ev, u64 r) {
    if (ev.kind == app::EV_DOWN) ++w.lists.presses;
    if (w.dialog.open) {
        const u64 d = dialog::input(ev.kind, ev.x, ev.y, ev.flags, ev.key);
        return d ? d : r;
    }
    if (w.menu.open) {
        const u64 m = menu::input(ev.kind, ev.x, ev.y, ev.flags, ev.key);
        return m ? m : r;
    }
    switch (ev.kind) {
    case app::EV_WHEEL:
    case app::EV_WHEEL_H:
        wheel(i64(ev.kind), ev.x, ev.y, ev.flags);
        return r;
    case app::EV_MOTION:
        return pointer_motion(w, ev, r);
    case app::EV_DOWN:
        if ((ev.flags & BUTTON_SECONDARY) && !(ev.flags & BUTTON_PRIMARY)) {
            w.menu_x = ev.x;
            w.menu_y = ev.y;
            return RESULT_SECONDARY;
        }
        return pointer_down(w, ev, r);
    case app::EV_DROP:
        return drop(w, ev);
    case app::EV_UP:
        pointer_up(w, ev);
        return r;
    case app::EV_KEY:
        w.ring_shown = true;
        return key_event(w, ev.key, r);
    default:
        return r;
    }
}

// The key of the node the runner activated, when that node reports one.
// A list's key means a row was activated: for the pointer, the list's own
// press rules decide that (list::press), so the runner's activation of a
// list by a click (any press and release on it, the scroll bar and the
// room below the rows too) reports nothing; a key's activation does.
u64 activation(WindowState& w, const app::AppEvent& ev, u64 e) {
    const u64 a = runner::take_activated(&w.runner);
    if (!valid_node(w, a)) return e;
    const u32 k = scene::key(&w.scene, a);
    if (k == 0 || field_of_node(a) != NONE || a == w.textarea.node) return e;
    const u64 l = list::index_of_node(a);
    if (l < LISTS && (w.lists.quiet_activation[l] || ev.kind != app::EV_KEY)) return e;
    return k;
}

bool caret_owner(const WindowState& w, u64 f) {
    if (w.dialog.open && w.dialog.kind == dialog::KIND_PROMPT) return true;
    if (!valid_node(w, f)) return false;
    return field_of_node(f) != NONE || f == w.textarea.node || editor::view_host_index(f) != NONE;
}

} // namespace

u64 frame() {
    State& s = state();
    WindowState& w = live();
    app::AppEvent ev{};
    u64 r = 0;

    if (w.frames_painted != 0 && wlib::resize_count() != w.resize_seen) {
        w.resize_seen = wlib::resize_count();
        if (app::follow_window_size()) request_relayout();
    }
    if (w.frames_painted == 0) {
        rebuild();
        paint();
    }
    if (s.header_band && w.frames_painted != 0) track_active_and_caret();
    scenetip::tick();

    while (app::poll_event(&ev)) {
        if (ev.kind == app::EV_DOWN && wlib::paintlog_enabled())
            write_counter_line("zel: down n=", w.frames_painted);
        if (s.current_slot == s.hook_slot && s.event_hook.fn) {
            s.consumed = false;
            s.event_hook.fn(ev.kind, ev.x, ev.y, ev.flags, ev.key, s.event_hook.env);
            if (s.consumed) continue;
        }
        r = activation(w, ev, route(w, ev, r));
        if (r != 0 && ev.kind == app::EV_KEY) break;
    }

    const u64 f = runner::focused_node(&w.runner);
    sync_scroll_areas(f);
    if (caret_owner(w, f) && wlib::caret_blink_enabled()) {
        const u64 now = app::now_ms();
        if (now >= w.blink_ms + CARET_PERIOD_MS) {
            w.blink_ms = now;
            w.caret_visible = std::uint8_t(1 - w.caret_visible);
            request_repaint();
        }
    }
    const u64 p = poll_values();
    u64 result = r ? r : p;
    if (w.pending_action != 0) {
        if (result == 0) result = w.pending_action;
        w.pending_action = 0;
    }
    if (w.relayout) rebuild();
    if (runner::wants_redraw(&w.runner)) {
        paint();
        runner::refresh_hover(&w.runner);
        repress_after_rebuild();
    }
    return result;
}

void wheel(i64 kind, i64 x, i64 y, i64 delta) {
    WindowState& w = live();
    if (delta == 0) return;
    const i64 d = delta < -WHEEL_LIMIT ? -WHEEL_LIMIT : delta > WHEEL_LIMIT ? WHEEL_LIMIT : delta;
    const u64 steps = u64(d < 0 ? -d : d);
    const bool vertical = kind == i64(app::EV_WHEEL);
    if (vertical) {
        const u64 l = list_at(x, y);
        if (l < LISTS) {
            const u64 visible = list::visible_rows(l, node_h(w.lists.node[l]));
            const u64 rows = w.lists.rows[l];
            if (visible != 0 && rows > visible) {
                u64& top = w.lists.top_row[l];
                const u64 move = LIST_ROWS_PER_STEP * steps;
                if (d > 0)
                    top = top > move ? top - move : 0;
                else
                    top = top + move < rows - visible ? top + move : rows - visible;
                request_repaint();
                return;
            }
        }
    }
    const std::uint32_t button =
        vertical ? (d > 0 ? WHEEL_UP : WHEEL_DOWN) : (d < 0 ? WHEEL_LEFT : WHEEL_RIGHT);
    for (u64 i = 0; i < steps; ++i)
        runner::button_down(&w.runner, double(x), double(y), button);
}

void pointer_left() {
    WindowState& w = live();
    // Once nothing is hovered there is nothing to do: a motion of its own
    // each turn would use up the runner's motions of a frame.
    if (w.runner.controller.hovered == widget::NO_ELEMENT && w.lists.hovered_list == 0) return;
    // A point no node holds: whatever was hovered is no longer.
    constexpr i64 AWAY = -1;
    runner::pointer_move(&w.runner, double(AWAY), double(AWAY));
    w.pointer_x = AWAY;
    w.pointer_y = AWAY;
    list::update_hover(AWAY, AWAY);
    scenetip::pointer_moved(AWAY, AWAY);
}

bool blink_off() {
    return !wlib::caret_blink_enabled();
}

} // namespace zel

// Drags and auto-hide, each polled once per turn from the pointer rather
// than from events: the bar's drag to the nearest screen edge with an
// outline of four thin server windows where it would land, the pin press
// that becomes a click or a drag reordering the pins, and the auto-hidden
// bar that shrinks to a strip when the pointer leaves it and comes back
// when the pointer touches the screen's edge. A changed edge or pin order
// is written to the settings file once the frame that shows it is on the
// screen (drop_save).
#include <cstring>

#include "runtime/kcall.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "sys/wm.h"
#include "taskbar/taskbar_internal.h"

namespace taskbar {
namespace {

constexpr i64 PRIMARY_BUTTON = 1;
constexpr const char PREVIEW_TITLE[] = "preview";
// The outline lines, in the order they are made.
constexpr std::size_t LINE_TOP = 0, LINE_BOTTOM = 1, LINE_LEFT = 2, LINE_RIGHT = 3;
constexpr u64 MS_PER_TICK = 10;

DragState& ds() {
    return g.input.drag;
}

bool released() {
    return (screen::pointer_buttons() & PRIMARY_BUTTON) == 0;
}

// The turn's poll of the button judges a press only when the bar window's
// events of this turn brought no release before it: a button released and
// pressed again between two turns polls as up once, and that is the
// release the events already gave.
bool released_now(bool& after_release) {
    if (after_release) {
        after_release = false;
        return false;
    }
    return released();
}

bool in_rect(const Rect& r, i64 x, i64 y) {
    return x >= r.x && y >= r.y && x - r.x < r.w && y - r.y < r.h;
}

void trace_pair(const char* key, i64 v) {
    trace(key);
    trace_num(v);
}

// A pin press holds the pins against re-reads of the settings, and so
// does a drop until its save.
bool pins_held() {
    return ds().pin_press != PIN_IDLE || (ds().drop_save & SAVE_PINS) != 0;
}

void refresh_bar() {
    windows_update();
    layout();
    paint(true);
}

// A re-read at a release found a hand edit the periodic one has not
// reached yet: the bar follows it, placed anew where it says so.
void follow_reread(u64 found) {
    if (found & REREAD_PLACES_BAR) geometry_follow_settings();
    if (found != 0) refresh_bar();
}

// The re-read of a release that changed nothing. While a drop waits for
// its save, the file's text would undo the drop in the bar, and its save
// takes the file's other keys anyway. A save kept from the file, which
// the re-read tries again first, goes only at its own pace, however
// often the user clicks: each try may cost the loop a write and its syncs.
void reread_at_release() {
    if (ds().drop_save != 0) return;
    if (g.config.save_pending != 0 && !config_retry_due()) return;
    follow_reread(config_reread());
}

void trace_drag_done(u64 edge, bool written) {
    trace("taskbar: drag done ");
    trace_pair("edge=", i64(edge));
    trace_pair(" written=", written ? 1 : 0);
    trace_end();
}

// The pointer's x in bar pixels; 0 left of the bar.
u64 pointer_bar_x() {
    const i64 x = screen::pointer_x() - bar_rect().x;
    return x < 0 ? 0 : u64(x);
}

} // namespace

// ---- the bar's drag to another edge -----------------------------------------

u64 nearest_edge(i64 px, i64 py) {
    const Rect h = head_rect();
    i64 lx = px <= h.x ? 0 : px - h.x;
    i64 ly = py <= h.y ? 0 : py - h.y;
    if (lx > h.w - 1) lx = h.w - 1;
    if (ly > h.h - 1) ly = h.h - 1;
    u64 best = EDGE_LEFT;
    i64 distance = lx;
    if (h.w - 1 - lx < distance) {
        best = EDGE_RIGHT;
        distance = h.w - 1 - lx;
    }
    if (ly < distance) {
        best = EDGE_TOP;
        distance = ly;
    }
    if (h.h - 1 - ly < distance) best = EDGE_BOTTOM;
    return best;
}

void edge_drag_arm() {
    DragState& s = ds();
    s.edge_drag_on = true;
    s.edge_after_release = s.release_taken;
    config_action_begin();
    s.preview_edge = EDGE_NONE;
    s.edge_press_x = screen::pointer_x();
    s.edge_press_y = screen::pointer_y();
    s.edge_moved = false;
}

bool edge_drag_on() {
    return ds().edge_drag_on;
}

namespace {

// One look at the bar drag with the pointer at (px, py), screen pixels.
void edge_step(i64 px, i64 py, bool up) {
    DragState& s = ds();
    // A press released in place is no drag: the bar keeps its edge until the
    // pointer has gone as far from the press as a pin drag needs.
    const i64 dx = px > s.edge_press_x ? px - s.edge_press_x : s.edge_press_x - px;
    const i64 dy = py > s.edge_press_y ? py - s.edge_press_y : s.edge_press_y - py;
    if (dx >= i64(size6()) || dy >= i64(size6())) s.edge_moved = true;
    const u64 e = s.edge_moved ? nearest_edge(px, py) : config().edge;
    preview_show(e);
    if (!up) return;
    s.edge_drag_on = false;
    preview_close();
    // A press released in place keeps the edge in force.
    const u64 to = s.edge_moved ? e : config().edge;
    if (to != config().edge) {
        // The bar stands at its new edge before the save: the save waits
        // until the frame that shows it is on the screen (drop_save), so
        // that a slow disk or another program's turn never comes between
        // the drop and the screen.
        config().edge = to;
        geometry_update();
        geometry_apply(); // the popups at the bar's elements close
        windows_update();
        layout();
        paint(true);
        trace_geom();
        config_choose(SAVE_EDGE);
        s.drop_save |= SAVE_EDGE;
        return;
    }
    // A hand edit the periodic re-read has not reached yet is followed.
    reread_at_release();
    trace_drag_done(to, false);
}

} // namespace

void edge_drag() {
    DragState& s = ds();
    edge_step(screen::pointer_x(), screen::pointer_y(), released_now(s.edge_after_release));
}

u64 preview_window(i64 x, i64 y, i64 w, i64 h) {
    const i64 id = wm::sys_window_create(x, y, w, h, PREVIEW_TITLE, 0, 0);
    if (kcall::is_error(id) || id == 0) return 0;
    const u64 win = u64(id);
    wm::set_attr(win, wm::ATTR_FRAME, 0);
    wm::set_attr(win, wm::ATTR_LAYER, wm::LAYER_TOP);
    wm::sys_window_fill(win, w, h, std::uint32_t(theme::colour(SLOT_SELECT)));
    wm::sys_window_show(win);
    return win;
}

void preview_show(u64 edge) {
    DragState& s = ds();
    if (s.preview_shown && s.preview_edge == edge) return;
    preview_close();
    const Rect r = edge_rect(edge, thickness_of(edge));
    const i64 line = i64(PREVIEW_LINE);
    s.preview[LINE_TOP] = preview_window(r.x, r.y, r.w, line);
    s.preview[LINE_BOTTOM] = preview_window(r.x, r.y + r.h - line, r.w, line);
    s.preview[LINE_LEFT] = preview_window(r.x, r.y, line, r.h);
    s.preview[LINE_RIGHT] = preview_window(r.x + r.w - line, r.y, line, r.h);
    s.preview_shown = true;
    s.preview_edge = edge;
    trace_pair("taskbar: drag edge=", i64(edge));
    trace_pair(" x=", r.x);
    trace_pair(" y=", r.y);
    trace_pair(" w=", r.w);
    trace_pair(" h=", r.h);
    trace_end();
}

void preview_close() {
    DragState& s = ds();
    for (u64& id : s.preview) {
        if (id != 0) wm::sys_window_destroy(id);
        id = 0;
    }
    s.preview_shown = false;
    s.preview_edge = EDGE_NONE;
}

u64 preview_edge() {
    return ds().preview_edge;
}

u64 preview_id(std::size_t line) {
    return line < PREVIEW_LINES ? ds().preview[line] : 0;
}

// ---- pin press and pin drag --------------------------------------------------

u64 pin_at(u64 x, u64 y) {
    const u64 n = pin_count();
    for (u64 i = 0; i < n; ++i) {
        const Pin& p = *pin(i);
        if (p.w != 0 && x >= p.x && x - p.x < p.w && y >= p.y && y - p.y < p.h) return i;
    }
    return n;
}

void pin_press_arm(u64 i, u64 x, u64 y) {
    DragState& s = ds();
    s.pin_press = PIN_PRESSED;
    s.pin_dragged = i;
    s.pin_press_x = x;
    s.pin_press_y = y;
    s.pin_after_release = s.release_taken;
    config_action_begin();
    set_pins_held(pins_held); // re-reads of the settings leave the pins alone meanwhile
}

bool pin_pressed() {
    return ds().pin_press != PIN_IDLE;
}

u64 pin_state() {
    return ds().pin_press;
}

u64 pin_slot(u64 x) {
    const u64 n = pin_count();
    if (n == 0) return 0;
    const u64 pitch = pin(0)->w + gap();
    u64 start = pin(0)->x;
    if (x < start) return 0;
    for (u64 i = 0; i < n; ++i) {
        if (x < start + (pitch >> 1)) return i;
        start += pitch;
    }
    return n - 1;
}

void pin_move(u64 a, u64 b) {
    TaskbarConfig& c = config();
    const u64 n = c.pin_count < MAX_PINS ? c.pin_count : MAX_PINS;
    if (a == b || a >= n || b >= n) return;
    char taken[PIN_BYTES];
    std::memcpy(taken, c.pins[a], PIN_BYTES);
    if (a < b)
        std::memmove(c.pins[a], c.pins[a + 1], (b - a) * PIN_BYTES);
    else
        std::memmove(c.pins[b + 1], c.pins[b], (a - b) * PIN_BYTES);
    std::memcpy(c.pins[b], taken, PIN_BYTES);
}

namespace {

// One look at the pin press with the pointer at px, bar pixels.
void pin_step(u64 px, bool up) {
    DragState& s = ds();
    if (s.pin_press == PIN_PRESSED) {
        const u64 dx = px > s.pin_press_x ? px - s.pin_press_x : s.pin_press_x - px;
        if (up) {
            s.pin_press = PIN_IDLE;
            // A press released in place: judged where it landed, on the pin
            // pressed, though a hand edit may have moved the pins since.
            pin_click(s.pin_dragged, s.pin_press_x, s.pin_press_y);
            // Pins a hand edit gave the file while the press held them, or
            // an edit the periodic re-read has not reached yet.
            reread_at_release();
            return;
        }
        if (dx < size6()) return;
        s.pin_press = PIN_DRAGGING;
        s.pin_target = s.pin_dragged;
        trace("taskbar: pin ziehe ");
        if (const Pin* p = pin(s.pin_dragged)) trace_outside(p->name, strnlen(p->name, PIN_BYTES));
        trace_pair(" dx=", i64(dx));
        trace_end();
        return;
    }
    if (s.pin_press != PIN_DRAGGING) return;
    const u64 slot = pin_slot(px);
    if (slot != s.pin_target) {
        s.pin_target = slot;
        pin_move(s.pin_dragged, slot);
        s.pin_dragged = slot;
        refresh_bar();
        trace_pair("taskbar: pin ziel=", i64(slot));
        trace_end();
    }
    if (!up) return;
    s.pin_press = PIN_IDLE;
    // The new order, shown since the pin reached its slot, is saved once
    // that frame is on the screen (drop_save).
    config_choose(SAVE_PINS);
    s.drop_save |= SAVE_PINS;
}

} // namespace

void pin_drag() {
    DragState& s = ds();
    pin_step(pointer_bar_x(), released_now(s.pin_after_release));
}

bool drop_save_due() {
    return ds().drop_save != 0;
}

void drop_save() {
    DragState& s = ds();
    const u64 keys = s.drop_save;
    if (keys == 0) return;
    s.drop_save = 0;
    // The drop's keys are joined to the file as it is now: another
    // writer's keys, also those written since the last re-read, stay, and
    // the bar takes them with the text written. No read comes first: the
    // pins or edge it gave would stand in for the ones the user just laid
    // down.
    const u64 edge = config().edge;
    u64 found = 0;
    const bool written = config_write_chosen(&found, keys);
    if (keys & SAVE_EDGE) {
        // Keys another program changed meanwhile come with the text written.
        follow_reread(found & ~REREAD_NEW_TEXT);
        trace_drag_done(edge, written);
    }
    if (keys & SAVE_PINS) {
        if (found & REREAD_PLACES_BAR) geometry_follow_settings();
        trace("taskbar: pin folge ");
        const TaskbarConfig& c = config();
        for (u64 i = 0; i < c.pin_count && i < MAX_PINS; ++i) {
            if (i != 0) trace(",");
            trace_outside(c.pins[i], strnlen(c.pins[i], PIN_BYTES));
        }
        trace_pair(" written=", written ? 1 : 0);
        trace_end();
        refresh_bar();
    }
}

void input_turn() {
    ds().release_taken = false;
}

void drags_release(i64 x, i64 y) {
    DragState& s = ds();
    const Rect b = window_rect(); // where the event's place is counted from
    if (s.pin_press != PIN_IDLE) {
        pin_step(x < 0 ? 0 : u64(x), true);
        s.release_taken = true;
    }
    if (s.edge_drag_on) {
        // An event's place is held to the window: one on its border may
        // stand for a release beyond it, which the pointer tells.
        const bool inside = x > 0 && y > 0 && x < b.w - 1 && y < b.h - 1;
        edge_step(inside ? b.x + x : screen::pointer_x(), inside ? b.y + y : screen::pointer_y(), true);
        s.release_taken = true;
    }
}

// ---- auto-hide ---------------------------------------------------------------

bool in_bar(i64 x, i64 y) {
    return in_rect(bar_rect(), x, y);
}

bool in_visible_bar(i64 x, i64 y) {
    return in_bar(x, y) && (shown() || in_rect(window_rect(), x, y));
}

bool in_reveal_zone(i64 x, i64 y) {
    const Rect h = head_rect();
    if (!in_rect(h, x, y)) return false;
    const i64 lx = x - h.x, ly = y - h.y, zone = i64(REVEAL_ZONE);
    switch (config().edge) {
    case EDGE_TOP:
        return ly < zone;
    case EDGE_LEFT:
        return lx < zone;
    case EDGE_RIGHT:
        return lx + zone >= h.w;
    default:
        return ly + zone >= h.h;
    }
}

void autohide() {
    if (!config().autohide) return;
    const i64 px = screen::pointer_x(), py = screen::pointer_y();
    if (shown()) {
        // An open popup or menu of the bar keeps it: the pointer on its way
        // to the popup leaves the bar, and the popup belongs to it. Keys
        // mode keeps it too: its focus moves over the bar's elements.
        if (edge_drag_on() || in_bar(px, py) || popup_open() || keys_on()) return;
        set_shown(false);
        geometry_apply();
        paint(false);
        trace("taskbar: hide");
        trace_end();
        return;
    }
    // A popup of the bar opened without it (quick settings by its hot key)
    // brings it out: the popup stands beside the shown bar; so does keys
    // mode by its hot key.
    if (!in_reveal_zone(px, py) && !popup_open() && !keys_on()) return;
    DragState& s = ds();
    if (s.reveal_start == 0) s.reveal_start = now_ticks();
    set_shown(true);
    geometry_apply();
    layout();
    paint(false);
    trace("taskbar: show");
    trace_pair(" ms=", i64((now_ticks() - s.reveal_start) * MS_PER_TICK));
    trace_end();
    s.reveal_start = 0;
    paint(true);
}

} // namespace taskbar

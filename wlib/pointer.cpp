// Pointer input and hit testing.
#include "wlib/pointer.h"

#include "sys/screen.h"
#include "wlib/anim.h"
#include "wlib/event.h"
#include "wlib/input.h"
#include "wlib/kinds.h"
#include "wlib/menu.h"
#include "wlib/widget.h"
#include "wlib/window.h"

namespace wlib {
namespace {

// Zero means no widget is held, so a zeroed State is the idle one and widget 0 is stored as 1.
struct State {
    u64 pressed; // widget + 1
};

State g{};

// A canvas event's position: the point relative to the widget's box, each
// difference held at 0 (a release may come from outside the box).
u64 relative(u64 id, u64 x, u64 y) {
    // x goes above bit 16 and y below it: for a box at (10, 20), the point (13, 25) gives 3 << 16
    // | 5, which is 0x30005.
    return sat_sub(x, wd_get(id, D_X)) << 16 | sat_sub(y, wd_get(id, D_Y));
}

// The range test comes first, so a MAXWD from hit_test can be passed in and matches no kind.
bool is_kind(u64 id, u64 kind) {
    return id < MAXWD && wd_get(id, D_KIND) == kind;
}

// menu_window() is MAXWIN while no menu is open; without the range test a slot of MAXWIN would
// match it.
bool in_menu(u64 slot) {
    return slot < MAXWIN && slot == menu_window();
}

// The editor documents that exist take pointer input.
bool editor_doc_ok(u64 id) {
    return wd_get(id, D_VALUE) < EDITOR_DOCS;
}

void editor_press(u64 id, u64 x, u64 y, u64 bits) {
    const EditorInput& e = editor_input();
    const u64 doc = wd_get(id, D_VALUE);
    if (!editor_doc_ok(id)) return;
    e.click(id, x, y);
    if (!(bits & PTR_SHIFT)) e.collapse_selection(doc);
    g.pressed = id + 1;
    // focus() holds the id + 1; on_button_down may have focused the editor already, and then
    // set_focus is not run twice.
    if (focus() != id + 1) set_focus(id);
    invalidate_widget(id);
}

// Dragging in the editor moves the caret; the anchor stays where it was.
void editor_drag(u64 id, u64 x, u64 y) {
    const EditorInput& e = editor_input();
    const u64 doc = wd_get(id, D_VALUE);
    // Read before click, which may move the anchor, and written back after it, so the selection
    // runs from the press to the new caret.
    const u64 line = e.doc_get(doc, EDITOR_ANCHOR_LINE), column = e.doc_get(doc, EDITOR_ANCHOR_COLUMN);
    e.click(id, x, y);
    e.doc_set(doc, EDITOR_ANCHOR_LINE, line);
    e.doc_set(doc, EDITOR_ANCHOR_COLUMN, column);
    invalidate_widget(id);
}

void set_shape(u64 over, u64 x, u64 y) {
    if (is_kind(over, K_CANVAS) && screen::cursor_locked()) return; // the toolkit's shape
    u64 shape = over < MAXWD ? widget_input().shape(over, x, y) : NO_SHAPE;
    screen::cursor_set(shape == NO_SHAPE ? u64(screen::CURSOR_ARROW) : shape);
}

void hover(u64 slot, u64 over) {
    const u64 n = widget_count();
    for (u64 id = 0; id < n; ++id) {
        if (wd_get(id, D_WINDOW) != slot) continue;
        const u64 flags = wd_get(id, D_FLAGS);
        // Skips widgets whose flag is already right. Moving from widget 3 to 5 flips just those
        // two; an over of MAXWD clears the flag throughout the window.
        if (bool(flags & F_HOVERED) == (id == over)) continue;
        wd_set(id, D_FLAGS, flags ^ F_HOVERED);
        anim_start(ANIM_HOVER, slot, id, 0, 1);
        if (wd_get(id, D_KIND) == K_BUTTON) invalidate_widget(id);
    }
}

void wheel(u64 slot, u64 x, u64 y, u64 delta, u64 type) {
    const u64 id = hit_test(slot, x, y);
    // A turn over anything but a canvas is dropped here.
    if (is_kind(id, K_CANVAS)) event_push(id, type, relative(id, x, y), delta & kabi::HALF_MASK);
}

} // namespace

u64 hit_test(u64 slot, u64 x, u64 y) {
    if (hit_test_off()) return MAXWD;
    const u64 n = widget_count();
    for (u64 id = 0; id < n; ++id) {
        // A skipped widget doesn't block the point: a later id whose box also holds it can still
        // be hit.
        if (wd_get(id, D_WINDOW) != slot || (wd_get(id, D_FLAGS) & (F_DISABLED | F_DEAD))) continue;
        const u64 kind = wd_get(id, D_KIND);
        if (kind == K_SEPARATOR || kind == K_CARD) continue;
        const u64 bx = wd_get(id, D_X), by = wd_get(id, D_Y);
        // Testing x >= bx first keeps the unsigned difference from wrapping. With bx 10 and width
        // 5, x = 14 hits (4 < 5) and x = 15 misses.
        if (x >= bx && y >= by && x - bx < wd_get(id, D_W) && y - by < wd_get(id, D_H)) return id;
    }
    return MAXWD;
}

void on_button_down(u64 slot, u64 x, u64 y, u64 bits) {
    if (in_menu(slot)) {
        menu_press(x, y);
        return;
    }
    const u64 id = hit_test(slot, x, y);
    if (id == MAXWD) return;
    if (wd_get(id, D_FLAGS) & F_FOCUSABLE) set_focus(id);
    switch (wd_get(id, D_KIND)) {
    case K_CANVAS:
        event_push(id, CE_PRESS, relative(id, x, y), bits);
        g.pressed = id + 1;
        break;
    case K_EDITOR:
        editor_press(id, x, y, bits);
        break;
    default:
        widget_input().press(slot, id, x, y, bits);
        break;
    }
}

void on_button_up(u64 slot, u64 x, u64 y) {
    if (widget_input().release_drop(slot, x, y)) return;
    if (g.pressed == 0) return;
    const u64 id = g.pressed - 1;
    // Cleared before the release is handed on, so code run from there sees pressed() as 0 and a
    // press it sets is kept.
    g.pressed = 0;
    // The release goes to the widget that was pressed, wherever the pointer is now.
    if (is_kind(id, K_CANVAS))
        event_push(id, CE_RELEASE, relative(id, x, y), 0);
    else
        widget_input().release(slot, id, x, y);
}

void on_pointer_move(u64 slot, u64 x, u64 y, u64 bits) {
    if (in_menu(slot)) {
        menu_motion(x, y);
        return;
    }
    widget_input().motion_drag(slot, x, y);
    const u64 over = hit_test(slot, x, y);
    // Canvas motion follows the pointer, even while another widget is held; the drag below goes to
    // the held one.
    if (is_kind(over, K_CANVAS)) event_push(over, CE_MOTION, relative(over, x, y), bits);
    set_shape(over, x, y);
    if ((bits & PTR_PRIMARY) && g.pressed != 0) {
        const u64 id = g.pressed - 1;
        if (is_kind(id, K_EDITOR)) {
            if (editor_doc_ok(id)) editor_drag(id, x, y);
        } else {
            widget_input().drag(slot, id, x, y);
        }
        // Hovered flags stay as they are during a drag.
        return;
    }
    hover(slot, over);
}

void on_wheel(u64 slot, u64 x, u64 y, u64 delta) {
    wheel(slot, x, y, delta, CE_WHEEL);
}

void on_wheel2(u64 slot, u64 x, u64 y, u64 delta) {
    wheel(slot, x, y, delta, CE_WHEEL2);
}

u64 pressed() {
    return g.pressed;
}

// Takes the id + 1: 4 holds widget 3, and 0 lets go.
void set_pressed(u64 widget_plus_1) {
    g.pressed = widget_plus_1;
}

void pointer_reset() {
    g = State{};
}

} // namespace wlib

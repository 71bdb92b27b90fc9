// The scene runner. Its state is the caller's SceneRunner record; the
// module keeps none of its own.
#include "zel/scene/runner.h"

#include "zel/scene/bindings.h"
#include "zel/scene/scene.h"
#include "zel/scene/scroll.h"
#include "zel/scene/uictx.h"

#include <iterator>

namespace runner {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

namespace {

// Change flags of the controller that need more than the changed
// elements repainted.
constexpr u32 FULL_REPAINT = widget::result::value_changed | widget::result::activated;
// Space is singled out twice: character() sends it to content_key instead of content_char, and
// without content input it activates the focused element.
constexpr u32 SPACE = 0x20;
// Wheel buttons and the step each one is.
constexpr u32 WHEEL_FIRST = 4, WHEEL_LAST = 7;
// Both tables are indexed by button - WHEEL_FIRST, so they need one entry for each button from
// WHEEL_FIRST to WHEEL_LAST. Button 4 gives (0, -1), 5 gives (0, 1), 6 gives (-1, 0) and 7 gives
// (1, 0).
constexpr int WHEEL_DX[] = {0, 0, -1, 1};
constexpr int WHEEL_DY[] = {-1, 1, 0, 0};
constexpr u32 BUTTON_PRIMARY = 1, BUTTON_SECONDARY = 3;
// Node-event phases.
constexpr u32 PHASE_SECONDARY_PRESS = 1, PHASE_KEY = 4, PHASE_KEY_OTHER = 5;

// Navigation codes as the content's key codes, by code.
constexpr u32 CONTENT_KEYS[] = {0,      0x1015, 0x1012, 0x101B, 0x101C, 0x101D, 0x101E,
                                0x1019, 0x101A, 0x1017, 0x1018, 0x1013, 0x1016, 0x100A};
// Navigation codes as the controller's value keys, by code.
constexpr u32 VALUE_KEYS[] = {0,
                              0,
                              0,
                              widget::key_up,
                              widget::key_down,
                              widget::key_left,
                              widget::key_right,
                              widget::key_page_up,
                              widget::key_page_down,
                              widget::key_home,
                              widget::key_end};

// The controller and the scene mark absence with their own constants; converting here lets the
// rest of the module compare against scene::NONE alone.
u64 node_of(u64 controller_index) {
    return controller_index == widget::NO_ELEMENT ? scene::NONE : controller_index;
}

// Asked afresh on each event, so the content can start or stop taking input between two events.
bool content_takes_input(const SceneRunner* r) {
    return r->content_set != 0 && r->content_wants_input(r->content_env);
}

// Callers OR the result into the controller's flags, so the 0 returned without a hook changes
// nothing.
u32 pointer_hook(SceneRunner* r, u32 kind, u32 button, double x, double y) {
    return r->pointer_set != 0 ? r->pointer_hook(r->pointer_env, kind, button, x, y) : 0;
}

// The first scroll box in node order.
u64 first_scroll_box(const scene::Scene* s) {
    // A scroll node that has no scroll state yet is passed over, so the id returned can be used
    // with box().
    for (u64 id = 0; id < scene::node_count(s); ++id)
        if (scene::kind(s, id) == scene::kind_scroll && scene::scroll_state(s, id)) return id;
    return scene::NONE;
}

// The result can be null even for a real id, so callers test it before use.
scroll::ScrollState* box(const SceneRunner* r, u64 id) {
    return id == scene::NONE ? nullptr : scene::scroll_state(r->scene, id);
}

} // namespace

// Overwrites the whole record, so hooks, bindings and an animator have to be attached after this
// call, not before.
SceneRunner* init(SceneRunner* r, scene::Scene* s, uictx::UiContext* ui) {
    *r = SceneRunner{};
    r->scene = s;
    r->ui = ui;
    widget::controller_init(&r->controller);
    r->redraw = 1;
    scene::dirty_init(&r->dirty);
    // These need an explicit NONE because 0 is a valid node id; a zeroed capture would read as a
    // drag in progress on node 0.
    r->capture = r->scroll_hover = r->activated = scene::NONE;
    r->pointer_hook = default_pointer_hook;
    r->node_event_hook = default_node_event_hook;
    r->content_wants_input = default_content_wants_input;
    r->content_pointer = default_content_pointer;
    r->content_key = r->content_char = default_content_key;
    scene::clock_init(&r->clock, FRAME_HZ);
    // An all-ones stamp matches no ordinary time, so the first motion opens a new burst and sets
    // the count to 1.
    r->motion_stamp = ~u64(0);
    return r;
}

// Call after init, which resets the controller whose address is handed over here.
void bind_scene(SceneRunner* r) {
    scene::bind_controller(r->scene, &r->controller);
}

// ---- repaint ----

void mark_all(SceneRunner* r) {
    r->redraw = 1;
    scene::dirty_mark_full(&r->dirty);
}

// Narrows the repaint to the elements the controller reports as changed, and falls back to the
// full area as soon as one of them can't be located.
void add_changed_rects(SceneRunner* r) {
    u64 changed[widget::CHANGED_MAX];
    const u64 n = widget::take_changed(&r->controller, changed);
    // A count above CHANGED_MAX means the array can't hold the whole list, so repainting only its
    // entries would miss some.
    if (n > widget::CHANGED_MAX) {
        scene::dirty_mark_full(&r->dirty);
        return;
    }
    for (u64 i = 0; i < n; ++i) {
        const u64 id = scene::node_of_element(r->scene, widget::element_at(&r->controller, changed[i]));
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Rectangles added by earlier rounds need no undoing, since the full mark covers them.
        if (id == scene::NONE || !scene::paint_bounds(r->scene, id, &x0, &y0, &x1, &y1)) {
            scene::dirty_mark_full(&r->dirty);
            return;
        }
        scene::dirty_add_rect(&r->dirty, x0, y0, x1, y1);
    }
}

// Turns controller flags into repaint state and returns them unchanged, so callers can pass them
// on or OR in more. Without the repaint bit nothing is marked, whatever else is set.
u32 apply_flags(SceneRunner* r, u32 f) {
    if (f & widget::result::repaint) {
        r->redraw = 1;
        if ((f & FULL_REPAINT) == 0)
            add_changed_rects(r);
        else
            scene::dirty_mark_full(&r->dirty);
    }
    return f;
}

// ---- pointer ----

u32 apply_motion(SceneRunner* r, double x, double y) {
    // Stored before the content is asked, so refresh_hover and key_node_event know the position
    // even when the content takes the motion.
    r->pointer_x = x, r->pointer_y = y;
    r->pointer_valid = 1;
    if (content_takes_input(r)) {
        const u32 c = r->content_pointer(r->content_env, pointer_motion, 0, r->time_stamp, x, y);
        // Repaint and taken are separate bits: content may ask for a repaint and still let the
        // motion go on to the scene.
        if (c & CONTENT_REPAINT) mark_all(r);
        if (c & CONTENT_TAKEN) return HANDLED;
    }
    if (r->capture == scene::NONE) {
        const u64 sb = scene::scroll_box_at(r->scene, x, y);
        // Leaving all boxes keeps the last one, so scrolling keys still have a target afterwards.
        if (sb != scene::NONE) r->scroll_hover = sb;
        const u32 f = apply_flags(r, widget::pointer_move(&r->controller, x, y));
        return f | pointer_hook(r, pointer_motion, 0, x, y);
    }
    // During a scroll bar drag the motion goes to the captured box alone; neither the controller
    // nor the pointer hook sees it.
    scroll::ScrollState* st = box(r, r->capture);
    if (st && scroll::drag(r->ui, st, x, y)) {
        mark_all(r);
        return HANDLED_REPAINT;
    }
    return 0;
}

// Limits the work done for motions sharing one time stamp. The first MOTION_BURST of them are
// applied at once; later ones only overwrite the pending position, so the newest wins and
// flush_motion applies it.
u32 pointer_move(SceneRunner* r, double x, double y) {
    if (r->time_stamp == r->motion_stamp) {
        if (++r->motion_count > MOTION_BURST) {
            r->pending_motion = 1;
            r->pending_x = x, r->pending_y = y;
            return 0;
        }
    } else {
        r->motion_stamp = r->time_stamp;
        r->motion_count = 1;
    }
    // The motion applied now is newer than any stored one; a leftover would later move the pointer
    // back.
    r->pending_motion = 0;
    return apply_motion(r, x, y);
}

// Goes straight to apply_motion, because pointer_move could defer the same motion again.
u32 flush_motion(SceneRunner* r) {
    if (!r->pending_motion) return 0;
    r->pending_motion = 0;
    return apply_motion(r, r->pending_x, r->pending_y);
}

u32 wheel(SceneRunner* r, double x, double y, int dx, int dy) {
    const u64 sb = scene::scroll_box_at(r->scene, x, y);
    scroll::ScrollState* st = box(r, sb);
    // With no box under the pointer the hook gets the wheel steps, not the position, in its two
    // coordinate arguments.
    if (!st) return pointer_hook(r, pointer_wheel, 0, dx, dy);
    r->scroll_hover = sb;
    const double step = uictx::scale(r->ui, WHEEL_STEP);
    const double mx = dx * step, my = dy * step;
    scroll::set_rubber_band(st, r->rubber_band != 0);
    // Here the distance goes to set_target with the current time instead of being applied by
    // scroll_by, so there is no offset change to compare yet.
    if (r->kinetic_wheel) {
        scroll::set_target(st, r->time_stamp, mx, my);
        if (r->rubber_band) scroll::rubber_band(st, r->time_stamp, mx, my);
        r->redraw = 1;
        return HANDLED_REPAINT;
    }
    // Kept to tell a real scroll from one that stopped at the end of its range.
    const double ox = scroll::offset_x(st), oy = scroll::offset_y(st);
    scroll::scroll_by(st, mx, my);
    if (r->rubber_band) {
        scroll::rubber_band(st, r->time_stamp, mx, my);
        // Tested before the offsets, since at an edge the offset can stay the same while the
        // overscroll still has to be drawn.
        if (scroll::overscroll_x(st) != 0 || scroll::overscroll_y(st) != 0) {
            mark_all(r);
            return HANDLED_REPAINT;
        }
    }
    if (scroll::offset_x(st) == ox && scroll::offset_y(st) == oy) return 0;
    mark_all(r);
    return HANDLED_REPAINT;
}

u32 button_down(SceneRunner* r, double x, double y, u32 button) {
    // A deferred motion happened before this press, so hover and drag state must catch up first.
    flush_motion(r);
    r->pointer_x = x, r->pointer_y = y;
    if (content_takes_input(r)) {
        const u32 c = r->content_pointer(r->content_env, pointer_press, button, r->time_stamp, x, y);
        // Content that takes the press can still share it with the scene by setting
        // CONTENT_SCENE_TOO as well.
        if ((c & CONTENT_TAKEN) && !(c & CONTENT_SCENE_TOO)) return HANDLED;
    }
    if (button >= WHEEL_FIRST && button <= WHEEL_LAST)
        return wheel(r, x, y, WHEEL_DX[button - WHEEL_FIRST], WHEEL_DY[button - WHEEL_FIRST]);
    if (button == BUTTON_SECONDARY)
        return node_event(r, x, y, PHASE_SECONDARY_PRESS, scene::hit(r->scene, x, y));
    if (button != BUTTON_PRIMARY) return 0;
    // Scroll bars are tried before the controller, so a press that a bar accepts never reaches an
    // element at the same place. Only the first box with a bar under the pointer is tried; if it
    // declines, the press goes on to the controller.
    for (u64 id = 0; id < scene::node_count(r->scene); ++id) {
        scroll::ScrollState* st = scene::kind(r->scene, id) == scene::kind_scroll ? box(r, id) : nullptr;
        if (!st || scroll::bar_at(st, x, y) == scroll::AXIS_NONE) continue;
        r->scroll_hover = id;
        if (scroll::press(r->ui, st, x, y)) {
            // A bar can accept a press without starting a drag; capturing then would withhold
            // later motions from the elements.
            if (scroll::drag_axis(st) != scroll::AXIS_NONE) r->capture = id;
            mark_all(r);
            return HANDLED_REPAINT;
        }
        break;
    }
    const u32 f = apply_flags(r, widget::pointer_down(&r->controller, x, y));
    return f | pointer_hook(r, pointer_press, button, x, y);
}

u32 button_up(SceneRunner* r, double x, double y, u32 button) {
    flush_motion(r);
    if (content_takes_input(r)) {
        const u32 c = r->content_pointer(r->content_env, pointer_release, button, r->time_stamp, x, y);
        if (c & CONTENT_TAKEN) return HANDLED;
    }
    if (button != BUTTON_PRIMARY) return 0;
    if (r->capture == scene::NONE) {
        // Read before pointer_up, which ends the press, so that an activation can be traced to the
        // element that was pressed.
        const u64 p = widget::pressed_index(&r->controller);
        const u32 f = widget::pointer_up(&r->controller, x, y);
        if (f & widget::result::activated) r->activated = node_of(p);
        return apply_flags(r, f) | pointer_hook(r, pointer_release, button, x, y);
    }
    // The box may have gone during the drag, so capture is cleared whether or not its state is
    // found. The controller gets no pointer_up because the press that began the drag was not
    // passed to it.
    if (scroll::ScrollState* st = box(r, r->capture)) scroll::end_drag(st);
    r->capture = scene::NONE;
    mark_all(r);
    return HANDLED;
}

// ---- keyboard ----

u32 activate_focused(SceneRunner* r) {
    // Read before activating, so the node recorded is the one that had focus when the key arrived.
    const u64 p = widget::focused_index(&r->controller);
    const u32 f = widget::activate_focused(&r->controller);
    if (f & widget::result::activated) r->activated = node_of(p);
    return apply_flags(r, f);
}

u32 key(SceneRunner* r, u32 code, u32 modifiers) {
    if (content_takes_input(r)) {
        // Codes outside the table become 0, but the content is still called and the key counts as
        // handled.
        const u32 c = code < std::size(CONTENT_KEYS) ? CONTENT_KEYS[code] : 0;
        r->content_key(r->content_env, c, modifiers, r->time_stamp);
        mark_all(r);
        return HANDLED;
    }
    if (code == nav_node_event) return key_node_event(r, PHASE_KEY);
    // Without Shift this code falls through to the tests below.
    if (code == nav_other_node_event && (modifiers & MOD_SHIFT)) return key_node_event(r, PHASE_KEY_OTHER);
    if (code == nav_cancel) return apply_flags(r, widget::cancel_press(&r->controller));
    if (code == nav_tab)
        return apply_flags(r, widget::focus_next(&r->controller, (modifiers & MOD_SHIFT) != 0));
    if (code == nav_activate) return activate_focused(r);
    const u32 v = code < std::size(VALUE_KEYS) ? VALUE_KEYS[code] : 0;
    if (v != 0) {
        const u32 f = widget::key(&r->controller, v);
        // A result of 0 means no element used the key, which leaves it free to scroll a box.
        if (f != 0) return apply_flags(r, f);
    }
    // Keys no element took scroll the box under the pointer (or the first).
    u64 target = r->scroll_hover;
    // The remembered box may be NONE or no longer have scroll state, hence the fallback.
    if (!box(r, target)) target = first_scroll_box(r->scene);
    scroll::ScrollState* st = box(r, target);
    if (!st) return 0;
    const double step = uictx::scale(r->ui, KEY_STEP);
    const double ox = scroll::offset_x(st), oy = scroll::offset_y(st);
    switch (code) {
    case nav_up:
        scroll::scroll_by(st, 0, -step);
        break;
    case nav_down:
        scroll::scroll_by(st, 0, step);
        break;
    case nav_left:
        scroll::scroll_by(st, -step, 0);
        break;
    case nav_right:
        scroll::scroll_by(st, step, 0);
        break;
    case nav_page_up:
        scroll::key_command(st, scroll::CMD_PAGE_UP);
        break;
    case nav_page_down:
        scroll::key_command(st, scroll::CMD_PAGE_DOWN);
        break;
    case nav_home:
        scroll::key_command(st, scroll::CMD_TOP);
        break;
    case nav_end:
        scroll::key_command(st, scroll::CMD_BOTTOM);
        break;
    default:
        return 0;
    }
    // At the end of the range nothing moved, so the key is reported as unhandled and no repaint is
    // asked for.
    if (scroll::offset_x(st) == ox && scroll::offset_y(st) == oy) return 0;
    mark_all(r);
    return HANDLED_REPAINT;
}

u32 character(SceneRunner* r, u32 ch, u32 modifiers) {
    if (content_takes_input(r)) {
        // Space arrives at content_key as the character value 0x20, not translated through
        // CONTENT_KEYS.
        ContentKey hook = ch == SPACE ? r->content_key : r->content_char;
        hook(r->content_env, ch, modifiers, r->time_stamp);
        mark_all(r);
        return HANDLED;
    }
    if (ch == SPACE && !(modifiers & MOD_NO_ACTIVATE)) return activate_focused(r);
    return 0;
}

// ---- node events ----

u32 node_event(SceneRunner* r, double x, double y, u32 phase, u64 node) {
    // Bindings come first and can stop the event: when pointer_event returns false the hook isn't
    // called.
    if (r->bindings &&
        !bindings::pointer_event(r->bindings, r->scene, node, phase, r->modifiers, r->time_stamp, x, y))
        return 0;
    if (r->node_event_set != 0 && r->node_event_hook(r->node_event_env, node, phase, r->modifiers, x, y)) {
        mark_all(r);
        return HANDLED;
    }
    return 0;
}

// Gives a key press the position a pointer event would carry. With a focused node that is its
// lower left corner: for y 40 and height 20 the event is at y 60. Otherwise the last pointer
// position is used.
u32 key_node_event(SceneRunner* r, u32 phase) {
    const u64 f = focused_node(r);
    if (f != scene::NONE)
        return node_event(r, scene::node_x(r->scene, f),
                          scene::node_y(r->scene, f) + scene::node_h(r->scene, f), phase, f);
    u64 n = scene::hit(r->scene, r->pointer_x, r->pointer_y);
    // Node 0 stands in when nothing is under the pointer; only an empty scene passes NONE on.
    if (n == scene::NONE && scene::node_count(r->scene) > 0) n = 0;
    return node_event(r, r->pointer_x, r->pointer_y, phase, n);
}

// ---- frames ----

u32 refresh_hover(SceneRunner* r) {
    // Repeats the last known position so hover follows elements that moved under a resting
    // pointer. Skipped before the first motion and during a drag.
    if (!r->pointer_valid || r->capture != scene::NONE) return 0;
    return apply_flags(r, widget::pointer_move(&r->controller, r->pointer_x, r->pointer_y));
}

u32 before_paint(SceneRunner* r, u64 now_ms) {
    // Must precede the new time stamp, so that the deferred motion is applied under the stamp it
    // arrived with.
    const u32 f = flush_motion(r);
    r->time_stamp = now_ms;
    if (r->animator && r->animator_ops) {
        // Set before begin_frame, so an animator reading the context's time sees this frame's.
        if (r->ui) r->ui->time_ms = now_ms;
        if (r->animator_ops->begin_frame) r->animator_ops->begin_frame(r->animator);
    }
    return f;
}

// Closes the painted frame, then requests the next one while the animator runs. Clearing has to
// come first, or it would wipe the animator's request.
void frame_end(SceneRunner* r) {
    r->redraw = 0;
    scene::dirty_clear(&r->dirty);
    scene::clock_tick(&r->clock, r->time_stamp);
    // Unlike the other animator operations used here, running is called without a null check, so a
    // table of operations must supply it.
    if (r->animator && r->animator_ops && r->animator_ops->running(r->animator)) {
        const bool rects = r->animator_ops->has_dirty_rects && r->animator_ops->has_dirty_rects(r->animator);
        const scene::DirtySet* d =
            rects && r->animator_ops->dirty ? r->animator_ops->dirty(r->animator) : nullptr;
        // A missing, full or empty set gives no usable rectangles, so a running animator then
        // repaints everything.
        if (d && !d->full && d->count > 0) {
            // The second bound keeps the index below DIRTY_MAX even if count is larger.
            for (u64 i = 0; i < d->count && i < scene::DIRTY_MAX; ++i)
                scene::dirty_add_rect(&r->dirty, d->x0[i], d->y0[i], d->x1[i], d->y1[i]);
        } else {
            scene::dirty_mark_full(&r->dirty);
        }
        r->redraw = 1;
    }
}

std::uint64_t focused_node(const SceneRunner* r) {
    return node_of(widget::focused_index(&r->controller));
}

// Reading clears the value, so each activation is reported once. Only the latest is kept: a second
// one before this call replaces the first.
std::uint64_t take_activated(SceneRunner* r) {
    const u64 a = r->activated;
    r->activated = scene::NONE;
    return a;
}

// ---- default hooks ----

u32 default_pointer_hook(u64, u32, u32, double, double) {
    return 0;
}
bool default_node_event_hook(u64, u64, u32, u32, double, double) {
    return false;
}
bool default_content_wants_input(u64) {
    return false;
}
u32 default_content_pointer(u64, u32, u32, u64, double, double) {
    // Zero has neither the taken nor the repaint bit, so the event carries on to the scene.
    return 0;
}
void default_content_key(u64, u32, u32, u64) {}

} // namespace runner

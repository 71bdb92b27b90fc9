// The interaction controller: hover, press, focus, drag and the changed
// list over a bound element array.
#include "zel/scene/widget_input.h"

#include <cmath>

#include "zel/scene/element.h"

namespace widget {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
namespace r = result;

// The element count as it is now: the bound count, cut to the live one.
u64 element_count(const InteractionController* c) {
    // The bound count is an upper limit. With 10 bound and a live count of 7, indices 7 to 9 are
    // refused; a live count of 12 still gives 10. Without an array the count is 0.
    u64 n = c->elements ? c->count : 0;
    if (c->live_count && *c->live_count < n) n = *c->live_count;
    return n;
}

bool is_radio(const InteractionController* c, u64 i) {
    const element::Element* e = element_at(c, i);
    return e && element::kind(e) == element::radio;
}

} // namespace

InteractionController* controller_init(InteractionController* c) {
    *c = InteractionController{};
    // Zero would name the first element, so the index fields need the explicit none value after
    // the reset.
    c->hovered = c->pressed = c->focused = c->dragged = NO_ELEMENT;
    c->hit_test = hit_rect;
    return c;
}

// Forgets the indices without touching hover or pressed bits in the old elements, which may no
// longer exist. The live count, the hit test and the changed list are kept along with the focus.
void bind_elements(InteractionController* c, element::Element* elements, std::uint64_t count) {
    c->elements = elements;
    c->count = count;
    c->hovered = c->pressed = c->dragged = NO_ELEMENT;
    c->stride = 0;
    c->focus_order = nullptr;
    c->focus_order_count = 0;
}

void bind_elements_stride(InteractionController* c, element::Element* elements, std::uint64_t count,
                          std::uint64_t stride) {
    bind_elements(c, elements, count);
    // Set after bind_elements, which resets the stride to 0.
    c->stride = stride;
}

void set_live_count(InteractionController* c, const std::uint64_t* count) {
    // The pointer is kept and read again at each lookup, so the counter must outlive its use here.
    // Null turns the limit off.
    c->live_count = count;
}

void set_hit_test(InteractionController* c, void* context, HitTestFn fn) {
    c->hit_context = context;
    // The field is never left null by this call, because hit_one calls it unchecked.
    c->hit_test = fn ? fn : hit_rect;
}

bool hit_rect(void*, const element::Element* e, double x, double y) {
    return element::contains(e, x, y);
}

element::Element* element_at(const InteractionController* c, std::uint64_t i) {
    // NO_ELEMENT is the largest 64-bit value and so fails this test too. That lets callers pass
    // any stored index and simply test for null.
    if (i >= element_count(c)) return nullptr;
    // The offset is counted in bytes, which allows elements embedded in larger records.
    const u64 stride = c->stride != 0 ? c->stride : sizeof(element::Element);
    return reinterpret_cast<element::Element*>(reinterpret_cast<unsigned char*>(c->elements) + i * stride);
}

bool hit_one(const InteractionController* c, const element::Element* e, double x, double y) {
    return c->hit_test(c->hit_context, e, x, y);
}

void mark_changed(InteractionController* c, std::uint64_t i) {
    // An index that names no element has no look to repaint.
    if (i >= element_count(c) || c->changed_count == CHANGED_ALL) return;
    // Each index is listed once. Six different ones fit; a seventh switches the count to
    // CHANGED_ALL, which then holds until take_changed.
    for (u64 k = 0; k < c->changed_count; ++k)
        if (c->changed[k] == i) return;
    if (c->changed_count == CHANGED_MAX)
        c->changed_count = CHANGED_ALL;
    else
        c->changed[c->changed_count++] = i;
}

std::uint64_t take_changed(InteractionController* c, std::uint64_t out[CHANGED_MAX]) {
    // Copies every slot whatever the count. Only the first n are meaningful, and for CHANGED_ALL
    // the returned 255 must not be used as a length of out.
    for (u64 k = 0; k < CHANGED_MAX; ++k)
        out[k] = c->changed[k];
    const u64 n = c->changed_count;
    c->changed_count = 0;
    return n;
}

// ---- pointer ----

std::uint64_t hit_test(InteractionController* c, double x, double y) {
    // Later elements win: children come after their parents.
    for (u64 i = element_count(c); i-- > 0;)
        if (hit_one(c, element_at(c, i), x, y)) return i;
    return NO_ELEMENT;
}

std::uint32_t pointer_move(InteractionController* c, double x, double y) {
    // While a drag runs, movement only changes the value; the hovered index stays as it was until
    // the first move after the drag.
    if (c->dragged != NO_ELEMENT) return drag_to(c, x, y);
    const u64 h = hit_test(c, x, y);
    // Without a change of hovered element nothing is redrawn, and the pressed look below needs no
    // update either.
    if (h == c->hovered) return 0;
    u32 bits = 0;
    if (element::Element* old = element_at(c, c->hovered)) {
        element::set_hover(old, 0);
        mark_changed(c, c->hovered);
        bits = r::repaint;
    }
    if (element::Element* e = element_at(c, h)) {
        mark_changed(c, h);
        element::set_hover(e, 1);
        bits = r::repaint;
    }
    c->hovered = h;
    // A held press shows only while the pointer is over its element.
    if (element::Element* p = element_at(c, c->pressed)) {
        // Only the look changes; c->pressed is kept. Press 3, move to 5 and the bit goes off; move
        // back to 3 and it returns, and a release there still activates.
        element::set_pressed(p, h == c->pressed);
        mark_changed(c, c->pressed);
        return r::repaint;
    }
    return bits;
}

std::uint32_t pointer_down(InteractionController* c, double x, double y) {
    const u64 h = hit_test(c, x, y);
    element::Element* e = element_at(c, h);
    // A press on empty space takes the focus away.
    if (!e) return c->focused == NO_ELEMENT ? r::repaint : set_focus(c, NO_ELEMENT) | r::repaint;
    element::set_pressed(e, 1);
    mark_changed(c, h);
    c->pressed = h;
    u32 bits = set_focus(c, h) | r::repaint;
    // A slider or scroll bar jumps to the pointer at once, so the press itself may already report
    // value_changed.
    if (is_value_kind(element::kind(e))) bits |= begin_drag(c, h, x, y);
    return bits;
}

std::uint32_t pointer_up(InteractionController* c, double x, double y) {
    const u32 ended = end_drag(c);
    if (c->pressed == NO_ELEMENT) return ended;
    const u64 p = c->pressed;
    // Cleared before the lookup, so the press is over even when its element has since dropped out
    // of the live count.
    c->pressed = NO_ELEMENT;
    element::Element* e = element_at(c, p);
    if (!e) return ended | r::repaint;
    element::set_pressed(e, 0);
    mark_changed(c, p);
    u32 bits = ended | r::repaint;
    // Tests the pressed element alone, not which element is topmost. The activated bit is set even
    // for kinds where activate changes nothing, such as buttons.
    if (hit_one(c, e, x, y)) bits |= r::activated | activate(e);
    return bits;
}

// Ends the press without activating. A value already changed by the drag is not restored.
std::uint32_t cancel_press(InteractionController* c) {
    u32 bits = 0;
    if (element::Element* e = element_at(c, c->pressed)) {
        mark_changed(c, c->pressed);
        element::set_pressed(e, 0);
        bits = r::repaint;
    }
    c->pressed = NO_ELEMENT;
    return bits | end_drag(c);
}

// ---- keyboard ----

std::uint32_t set_focus(InteractionController* c, std::uint64_t i) {
    // Returning 0 here lets focus_next land on the current element again without reporting a move.
    if (i == c->focused) return 0;
    if (element::Element* old = element_at(c, c->focused)) {
        mark_changed(c, c->focused);
        element::set_focused(old, 0);
    }
    mark_changed(c, i);
    if (element::Element* e = element_at(c, i)) {
        // A disabled target leaves nothing focused, yet the old element has already lost the
        // focus, so a move is still reported.
        if (element::is_disabled(e))
            i = NO_ELEMENT;
        else
            element::set_focused(e, 1);
    }
    c->focused = i;
    return r::repaint | r::focus_moved;
}

std::uint32_t focus_next(InteractionController* c, bool backward) {
    const u64 n = element_count(c);
    if (n == 0) return 0;
    // An installed order replaces array order completely: if none of its entries can take the
    // focus, the result is 0 and the array isn't searched.
    if (c->focus_order && c->focus_order_count > 0) {
        const u64 m = c->focus_order_count;
        u64 b = NO_ELEMENT;
        for (u64 k = 0; k < m; ++k)
            if (c->focus_order[k] == c->focused) b = k;
        for (u64 k = 0; k < m; ++k) {
            // Visits each position once, ending at b itself. With m 4 and b 1, forward tries 2, 3,
            // 0, 1 and backward 0, 3, 2, 1. If the focused element isn't in the order, the walk
            // starts from the first entry, or from the last when going backward.
            const u64 pos = b == NO_ELEMENT ? (backward ? m - 1 - k : k)
                                            : (backward ? (m + b - 1 - k) % m : (b + 1 + k) % m);
            const u64 d = c->focus_order[pos];
            const element::Element* e = element_at(c, d);
            if (e && is_focusable(e)) return set_focus(c, d);
        }
        return 0;
    }
    const bool has = c->focused != NO_ELEMENT;
    // The stored focus may lie past a count that has since shrunk; the remainder brings it back
    // into range.
    const u64 f = has ? c->focused % n : 0;
    for (u64 k = 0; k < n; ++k) {
        // Adding n before subtracting keeps the unsigned sum from wrapping. With n 5 and f 0,
        // backward starts at 4.
        const u64 d = !has ? (backward ? n - 1 - k : k) : (backward ? (f + n - 1 - k) % n : (f + 1 + k) % n);
        if (is_focusable(element_at(c, d))) return set_focus(c, d);
    }
    return 0;
}

std::uint32_t activate_focused(InteractionController* c) {
    element::Element* e = element_at(c, c->focused);
    if (!e || element::is_disabled(e)) return 0;
    // Every enabled focused element counts as activated, also a button.
    return activate(e) | r::repaint | r::activated;
}

std::uint32_t key(InteractionController* c, std::uint32_t code) {
    element::Element* e = element_at(c, c->focused);
    if (!e || element::is_disabled(e)) return 0;
    if (is_value_kind(element::kind(e))) {
        const i64 v = element::value(e);
        i64 nv;
        switch (code) {
        case key_left:
        case key_down:
            nv = v - VALUE_STEP;
            break;
        case key_right:
        case key_up:
            nv = v + VALUE_STEP;
            break;
        case key_page_up:
            nv = v + VALUE_PAGE;
            break;
        case key_page_down:
            nv = v - VALUE_PAGE;
            break;
        case key_home:
            nv = 0;
            break;
        case key_end:
            nv = VALUE_MAX;
            break;
        default:
            return 0;
        }
        // At 995 a step up gives 1005, cut to 1000. Another press then finds no change and returns
        // 0, so no repaint is asked for at the ends.
        nv = clamp_range(nv, 0, VALUE_MAX);
        if (nv == v) return 0;
        element::set_value(e, nv);
        return r::repaint | r::value_changed;
    }
    if (element::kind(e) != element::radio) return 0;
    bool forward;
    if (code == key_left || code == key_up)
        forward = false;
    else if (code == key_right || code == key_down)
        forward = true;
    else
        return 0;
    // Gives back the same index when no other radio in the run is enabled.
    const u64 rr = radio_step(c, c->focused, forward);
    if (rr == c->focused) return 0;
    // The keys move the selection: the rest of the run goes off.
    u64 first = rr, last = rr;
    // Both scans end at the array's edges, because is_radio is false for an index that is not an
    // element.
    while (first > 0 && is_radio(c, first - 1))
        --first;
    while (is_radio(c, last + 1))
        ++last;
    // Clears the whole run, disabled radios and the target included, so it must come before
    // activate switches the target on.
    for (u64 i = first; i <= last; ++i) {
        element::Element* o = element_at(c, i);
        element::set_value(o, 0);
        element::set_selected(o, 0);
    }
    return set_focus(c, rr) | activate(element_at(c, rr)) | r::repaint;
}

// ---- helpers ----

std::uint32_t activate(element::Element* e) {
    // Works on e alone: neighbouring radios or tabs keep their state, which is why key clears the
    // run itself. A radio already on still reports value_changed.
    switch (element::kind(e)) {
    case element::toggle:
    case element::check_box:
        // Any non-zero value counts as on and becomes 0. The selected bit is then taken from the
        // new value, so the two stay in step.
        element::set_value(e, element::value(e) == 0 ? 1 : 0);
        element::set_selected(e, element::value(e) != 0);
        return r::value_changed;
    case element::radio:
        element::set_value(e, 1);
        element::set_selected(e, 1);
        return r::value_changed;
    case element::tab:
        element::set_selected(e, 1);
        return r::value_changed;
    default:
        return 0;
    }
}

bool is_focusable(const element::Element* e) {
    // Accepting null lets focus_next pass the result of element_at straight in.
    if (!e || element::is_disabled(e)) return false;
    switch (element::kind(e)) {
    case element::plain:
    case element::label:
    case element::progress_bar:
    case element::separator:
    case element::group_box:
    case element::titled_panel:
    case element::badge:
    case element::frosted_chip:
        return false;
    default:
        return true;
    }
}

bool is_value_kind(std::uint32_t kind) {
    return kind == element::slider || kind == element::scroll_bar;
}

// Steps within the unbroken run of radios around i, wrapping at its ends and skipping disabled
// ones. In a run of 4 to 6, forward from 6 gives 4, or 5 if 4 is disabled. The loop makes as many
// steps as the run has members, so i itself is tried last.
std::uint64_t radio_step(InteractionController* c, std::uint64_t i, bool forward) {
    if (!element_at(c, i)) return i;
    u64 first = i, last = i;
    while (first > 0 && is_radio(c, first - 1))
        --first;
    while (is_radio(c, last + 1))
        ++last;
    u64 rr = i;
    for (u64 k = 0; k <= last - first; ++k) {
        if (forward)
            rr = rr == last ? first : rr + 1;
        else
            rr = rr == first ? last : rr - 1;
        if (!element::is_disabled(element_at(c, rr))) return rr;
    }
    return i;
}

std::uint32_t begin_drag(InteractionController* c, std::uint64_t i, double x, double y) {
    c->dragged = i;
    return drag_to(c, x, y);
}

std::uint32_t drag_to(InteractionController* c, double x, double y) {
    element::Element* e = element_at(c, c->dragged);
    if (!e) return 0;
    const i64 v = value_at_point(e, x, y);
    // Small movements that map to the same value cause neither a repaint nor a change report.
    if (v == element::value(e)) return 0;
    element::set_value(e, v);
    return r::repaint | r::value_changed;
}

// Harmless to call without a drag, as pointer_up and cancel_press both do.
std::uint32_t end_drag(InteractionController* c) {
    if (c->dragged == NO_ELEMENT) return 0;
    c->dragged = NO_ELEMENT;
    return r::repaint;
}

std::int64_t value_at_point(const element::Element* e, double x, double y) {
    // A square element counts as horizontal.
    if (e->h > e->w) return axis_value(y, e->y, e->h, e->w);
    return axis_value(x, e->x, e->w, e->h);
}

// Maps the thumb's centre to a value. With start 100, length 220 and thickness 20 the travel is
// 200: p 110 gives 0, 160 gives 250 and 310 gives 1000.
std::int64_t axis_value(double p, double start, double length, double thickness) {
    const double travel = length - thickness;
    // With no room for the thumb to move the value is 0, which also avoids dividing by zero.
    if (!(travel > 0)) return 0;
    const double v = std::trunc((p - start - thickness / 2) * double(VALUE_MAX) / travel);
    // Clamped as a double: the pointer may lie anywhere, NaN included.
    if (!(v > 0)) return 0;
    // The cast is reached only for values between 0 and VALUE_MAX, where it is well defined.
    return v >= double(VALUE_MAX) ? VALUE_MAX : i64(v);
}

std::int64_t clamp_range(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace widget

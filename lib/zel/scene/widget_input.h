// The interaction controller: a window's pointer and keyboard state over an
// array of elements (in a scene, the node slots, so an index is a node id):
// which element is hovered, pressed, focused or dragged, and which changed
// their look since the last repaint. A press that leaves its element shows
// it unpressed and pressed again when it comes back; a release over the
// pressed element activates it; Tab walks the focusable elements with
// wrap-around; sliders follow the pointer and the value keys; radio keys
// move the selection within a run of radios.
//
//     widget::InteractionController ic;
//     widget::controller_init(&ic);
//     scene::bind_controller(&scene, &ic);          // after every rebuild
//     std::uint32_t bits = widget::pointer_down(&ic, x, y);
//     bits |= widget::pointer_up(&ic, x, y);
//     if (bits & widget::result::activated) { /* the pressed node was clicked */ }
//
// Every operation answers result bits. The controller's "no element" is
// the all-ones word (widget::NO_ELEMENT), not the scene's none; every index
// is checked against the element count before an element is touched.
#pragma once
#include <cstdint>

namespace element {
struct Element;
}

namespace widget {

inline constexpr std::uint64_t NO_ELEMENT = ~std::uint64_t(0);
// Elements remembered as changed between two repaints; one more means all.
inline constexpr std::uint64_t CHANGED_MAX = 6;
inline constexpr std::uint64_t CHANGED_ALL = 255;
// Values of sliders and scroll bars.
inline constexpr std::int64_t VALUE_MAX = 1000;
inline constexpr std::int64_t VALUE_STEP = 10;
inline constexpr std::int64_t VALUE_PAGE = 100;

namespace result {
inline constexpr std::uint32_t repaint = 0x1;
inline constexpr std::uint32_t value_changed = 0x2;
inline constexpr std::uint32_t activated = 0x4;
inline constexpr std::uint32_t focus_moved = 0x8;
} // namespace result

// Codes of widget::key.
enum KeyCode : std::uint32_t {
    key_left = 1,  // value down, radio back
    key_right = 2, // value up, radio forward
    key_home = 3,
    key_end = 4,
    key_up = 10,   // value up, radio back
    key_down = 11, // value down, radio forward
    key_page_up = 12,
    key_page_down = 13,
};

// (context, element, x, y): the element is under the point.
using HitTestFn = bool (*)(void* context, const element::Element* e, double x, double y);

struct InteractionController {
    element::Element* elements;
    std::uint64_t count;
    std::uint64_t hovered, pressed, focused, dragged;
    void* hit_context;
    HitTestFn hit_test;
    std::uint64_t stride;             // bytes between elements; 0: sizeof(Element)
    const std::uint64_t* focus_order; // optional Tab order; nothing here installs one
    std::uint64_t focus_order_count;
    std::uint64_t changed[CHANGED_MAX];
    std::uint64_t changed_count; // CHANGED_ALL: everything changed
    // When set, the count of the array as it is now (a scene's node
    // count): indices at or beyond it are not elements any more, even
    // before the array is bound again.
    const std::uint64_t* live_count;
};

InteractionController* controller_init(InteractionController* c);
// Hover, press and drag are dropped; the focus stays.
void bind_elements(InteractionController* c, element::Element* elements, std::uint64_t count);
void bind_elements_stride(InteractionController* c, element::Element* elements, std::uint64_t count,
                          std::uint64_t stride);
void set_live_count(InteractionController* c, const std::uint64_t* count);
void set_hit_test(InteractionController* c, void* context, HitTestFn fn);
// The default hit test: inside and not disabled.
bool hit_rect(void* context, const element::Element* e, double x, double y);
// Null for an index that is not an element.
element::Element* element_at(const InteractionController* c, std::uint64_t i);
bool hit_one(const InteractionController* c, const element::Element* e, double x, double y);
inline std::uint64_t pressed_index(const InteractionController* c) {
    return c->pressed;
}
inline std::uint64_t focused_index(const InteractionController* c) {
    return c->focused;
}
void mark_changed(InteractionController* c, std::uint64_t i);
// Copies the list out and empties it; answers its count (CHANGED_ALL: all).
std::uint64_t take_changed(InteractionController* c, std::uint64_t out[CHANGED_MAX]);

// ---- pointer ----
// The last element under the point, or NO_ELEMENT.
std::uint64_t hit_test(InteractionController* c, double x, double y);
std::uint32_t pointer_move(InteractionController* c, double x, double y);
std::uint32_t pointer_down(InteractionController* c, double x, double y);
std::uint32_t pointer_up(InteractionController* c, double x, double y);
std::uint32_t cancel_press(InteractionController* c);

// ---- keyboard ----
std::uint32_t set_focus(InteractionController* c, std::uint64_t i);
std::uint32_t focus_next(InteractionController* c, bool backward);
std::uint32_t activate_focused(InteractionController* c);
std::uint32_t key(InteractionController* c, std::uint32_t code);

// ---- helpers ----
// Toggles and check boxes flip, radios and tabs select; other kinds: 0.
std::uint32_t activate(element::Element* e);
bool is_focusable(const element::Element* e);
bool is_value_kind(std::uint32_t kind);
std::uint64_t radio_step(InteractionController* c, std::uint64_t i, bool forward);
std::uint32_t begin_drag(InteractionController* c, std::uint64_t i, double x, double y);
std::uint32_t drag_to(InteractionController* c, double x, double y);
std::uint32_t end_drag(InteractionController* c);
// 0..VALUE_MAX along the longer side, the thumb a square of the shorter.
std::int64_t value_at_point(const element::Element* e, double x, double y);
std::int64_t axis_value(double p, double start, double length, double thickness);
std::int64_t clamp_range(std::int64_t v, std::int64_t lo, std::int64_t hi);

} // namespace widget

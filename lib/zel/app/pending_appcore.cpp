// Temporary: stand-ins for calls other branches define, so that this
// branch links on its own. Deleted when the branches are merged.
#include "zel/app/list.h"
#include "zel/app/snapshot.h"
#include "zel/app/zel_internal.h"

namespace zel {

// Adds keyed buttons and fixed-height labels to the live window's scene and reads nodes back by
// key, focus and position. Each of these goes through live(), so it acts on whichever window is
// live at that moment. Both kinds of node are made the same way: add the node, stop with NONE if
// there is none, pass the text through keep_text(), then set it. Calls about fields, values, lists
// and accessibility do nothing or answer 0 or NONE.
u64 add_button(u64 parent, const char* text, u32 key) {
    WindowState& w = live();
    const u64 n = scene::add_node(&w.scene, parent, scene::kind_element);
    if (n == scene::NONE) return NONE;
    scene::set_element_kind(&w.scene, n, element::button);
    u64 len = 0;
    const char* t = keep_text(text, BUILDER_TEXT_MAX, &len);
    scene::set_text(&w.scene, n, t, len);
    scene::set_key(&w.scene, n, key);
    return n;
}

void field_click(i64, i64) {}
u64 field_of_node(u64) {
    return NONE;
}
u64 field_key_event(u64, u64) {
    return 0;
}
u64 poll_values() {
    return 0;
}
void paint_value_labels() {}

// An index outside the scene's nodes reads as key 0, which rebuild() takes as no focus to restore.
u32 focused_key() {
    WindowState& w = live();
    const u64 f = widget::focused_index(&w.runner.controller);
    return f < scene::node_count(&w.scene) ? scene::key(&w.scene, f) : 0;
}
u64 find_node(u32 key) {
    return scene::find_key(&live().scene, key);
}
i64 node_x(u64 node) {
    const double v = scene::node_x(&live().scene, node);
    // A negative position becomes OFF_CANVAS; others lose their fraction, so 12.9 gives 12.
    return v < 0 ? OFF_CANVAS : i64(v);
}
i64 node_y(u64 node) {
    const double v = scene::node_y(&live().scene, node);
    return v < 0 ? OFF_CANVAS : i64(v);
}
i64 node_w(u64 node) {
    return i64(scene::node_w(&live().scene, node));
}
i64 node_h(u64 node) {
    return i64(scene::node_h(&live().scene, node));
}
u64 list_at(i64, i64) {
    return NONE;
}
void sync_scroll_areas(u64) {}
// Key codes outside the six cases give 0, which none of the six returns.
u32 nav_code(u64 key_code) {
    switch (key_code) {
    case 9:
        return 1;
    case 13:
        return 2;
    case 257:
        return 3;
    case 258:
        return 4;
    case 259:
        return 5;
    case 260:
        return 6;
    default:
        return 0;
    }
}

} // namespace zel

namespace snapshot {
u64 fill(kabi::A11yNode*, u64, u64, void*) {
    return 0;
}
void action(u64, void*) {}
} // namespace snapshot

namespace list {
void update_pointer_shape(i64, i64) {}
} // namespace list

namespace zel {
u64 add_label(u64 parent, const char* text) {
    WindowState& w = live();
    const u64 n = scene::add_node(&w.scene, parent, scene::kind_text);
    if (n == scene::NONE) return NONE;
    u64 len = 0;
    const char* t = keep_text(text, BUILDER_TEXT_MAX, &len);
    scene::set_text(&w.scene, n, t, len);
    scene::set_fixed_size(&w.scene, n, 0, 24);
    return n;
}
void set_size(u64 node, i64 w, i64 h) {
    scene::set_fixed_size(&live().scene, node, double(w), double(h));
}
} // namespace zel

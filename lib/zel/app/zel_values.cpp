// The value table and sliders: the values of a window's value widgets kept
// by user key across rebuilds (a slider added again takes the remembered
// value, not the builder's initial one), the once-a-frame poll that
// reports the key of a value the user changed, and the value labels
// drawn beside their nodes (nothing in this system adds one).
#include <climits>

#include "sys/screen.h"
#include "wlib/wlib.h"
#include "zel/app/menu.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"

namespace zel {

namespace {

// Sliders keep 0..1000; a label maps that onto its own range, rounded.
constexpr u64 VALUE_SCALE = 1000;
// A value label's row height and its distance from the node, logical units;
// the room its text run gets beyond the text's width.
constexpr i64 LABEL_ROW = 24, LABEL_GAP = 12, LABEL_SLACK = 8;
// Line height of a label's text beyond the library's line height.
constexpr i64 LABEL_LINE_EXTRA = 2;

bool bound_node(const ValueEntry& v) {
    return v.node != NONE && v.node < scene::node_count(&live().scene);
}

void show_value(u64 node, u64 value) {
    element::Element* e = scene::element_at(&live().scene, node);
    if (!e) return;
    element::set_value(e, i64(value));
    element::set_selected(e, value != 0 ? 1 : 0);
}

u64 add_saturating(u64 a, u64 b) {
    return a > ULLONG_MAX - b ? ULLONG_MAX : a + b;
}

} // namespace

u64 value_index(u32 key) {
    const WindowState& w = live();
    for (u64 i = 0; i < w.value_count && i < MAX_VALUES; ++i)
        if (w.values[i].key == key) return i;
    return NONE;
}

u64 value_of(u32 key) {
    const u64 i = value_index(key);
    return i == NONE ? 0 : live().values[i].value;
}

void set_value(u32 key, u64 value) {
    const u64 i = value_index(key);
    if (i == NONE) return;
    ValueEntry& v = live().values[i];
    v.value = value;
    if (bound_node(v)) show_value(v.node, value);
    request_relayout();
}

void bind_value(u64 node, u32 key, u64 initial) {
    WindowState& w = live();
    u64 i = value_index(key);
    if (i == NONE && w.value_count < MAX_VALUES) {
        i = w.value_count++;
        w.values[i] = {key, initial, NONE};
    }
    if (i == NONE) return; // the table is full: this key is never kept
    w.values[i].node = node;
    show_value(node, w.values[i].value);
}

u64 add_slider(u64 parent, u32 key, i64 width, u64 initial) {
    scene::Scene* s = &live().scene;
    const u64 node = scene::add_node(s, parent, scene::kind_element);
    if (node == NONE) return NONE;
    scene::set_element_kind(s, node, element::slider);
    scene::set_fixed_size(s, node, double(width), double(SLIDER_H));
    scene::set_key(s, node, key);
    bind_value(node, key, initial);
    return node;
}

u64 poll_values() {
    WindowState& w = live();
    u64 result = 0;
    for (u64 i = 0; i < w.value_count && i < MAX_VALUES; ++i) {
        ValueEntry& v = w.values[i];
        if (!bound_node(v)) continue;
        const u64 now = u64(element::value(scene::element(&w.scene, v.node)));
        if (now == v.value) continue;
        v.value = now;
        result = v.key;
    }
    return result;
}

bool add_value_label(u32 key, u64 minimum, u64 maximum, bool percent) {
    State& s = state();
    if (s.value_label_count >= VALUE_LABELS) return false;
    const u64 i = s.value_label_count++;
    s.value_label_key[i] = key;
    s.value_label_min[i] = minimum;
    s.value_label_max[i] = maximum;
    s.value_label_percent[i] = percent;
    return true;
}

const char* value_label_text(u64 i) {
    State& s = state();
    char* out = s.value_label_buf;
    out[0] = '\0';
    if (i >= s.value_label_count) return out;
    u64 v = value_of(s.value_label_key[i]);
    if (i64(v) < 0) v = 0;
    const u64 lo = s.value_label_min[i], hi = s.value_label_max[i];
    // A range upside down maps everything onto its minimum; a product past
    // the word's range stays at the top.
    const u64 range = hi > lo ? hi - lo : 0;
    const u64 half = VALUE_SCALE / 2;
    u64 step;
    if (range != 0 && v > (ULLONG_MAX - half) / range)
        step = ULLONG_MAX / VALUE_SCALE;
    else
        step = (v * range + half) / VALUE_SCALE;
    const u64 n = add_saturating(lo, step);
    char digits[24];
    u64 k = 0, m = n;
    do {
        digits[k++] = char('0' + m % 10);
        m /= 10;
    } while (m != 0);
    u64 pos = 0;
    while (k > 0)
        out[pos++] = digits[--k];
    if (s.value_label_percent[i]) {
        out[pos++] = ' ';
        out[pos++] = '%';
    }
    out[pos] = '\0';
    return out;
}

void paint_value_labels() {
    State& s = state();
    const i64 scale = i64(live().scale);
    for (u64 i = 0; i < s.value_label_count; ++i) {
        const u64 node = find_node(s.value_label_key[i]);
        if (node == NONE || node >= scene::node_count(&live().scene) || node_w(node) == 0) continue;
        const char* text = value_label_text(i);
        u64 len = 0;
        while (text[len] != '\0')
            ++len;
        const i64 size = screen::ui_font_px();
        const i64 tw = i64(wlib::text_width(0, u64(size), text, len));
        const i64 lh = i64(wlib::line_height(u64(size))) + LABEL_LINE_EXTRA;
        const i64 row_h = LABEL_ROW * scale;
        const i64 nh = node_h(node);
        const i64 x = node_x(node) + node_w(node) + LABEL_GAP * scale;
        i64 y = node_y(node);
        if (row_h < nh)
            y += (nh - row_h) / 2;
        else if (y >= (row_h - nh) / 2)
            y -= (row_h - nh) / 2;
        const i64 row = lh < row_h ? y + (row_h - lh) / 2 : y;
        app::mark_text_edges(x, row, tw, lh);
        menu::draw_text_run(x, y, tw + LABEL_SLACK * scale, text, palette::text_secondary);
    }
}

} // namespace zel

// Node builders and node geometry: the recipes by which a window's scene
// builder makes boxes, panels, labels, buttons, app-painted buttons and
// canvas nodes (node kind, element kind, fixed size, key, text, painter,
// classes and rules), the node settings, finding a node by key and its
// laid-out geometry in whole pixels, focus by key, navigation codes, the
// list under a point and the two scroll areas.
#include <algorithm>
#include <cmath>

#include "zel/app/zel_internal.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/flex.h"
#include "zel/scene/scroll.h"
#include "zel/scene/style.h"
#include "zel/scene/widget_input.h"

namespace zel {

namespace {

// Label heights, logical units.
constexpr double LABEL_H = 24, LABEL_H_COMPACT = 20;
// Panel paddings across and gaps; the paddings down are 2 less.
constexpr i64 PANEL_PAD = 12, PANEL_GAP = 8;
constexpr i64 PANEL_PAD_COMPACT = 10, PANEL_GAP_COMPACT = 4;
constexpr i64 PANEL_PAD_Y_LESS = 2;
// Steps of the walk from a focused node up to a scroll area's anchor.
constexpr u64 SCROLL_WALK_STEPS = 64;
// A separator's height, logical units.
constexpr double SEPARATOR_H = 1;

scene::Scene* sc() {
    return &live().scene;
}

bool is_node(u64 node) {
    return node < scene::node_count(sc());
}

// Whole pixels toward zero; beyond the range a canvas can have (or not a
// number) reads as far outside it.
i64 whole(double v) {
    if (!(std::fabs(v) < double(OFF_CANVAS))) return OFF_CANVAS;
    return i64(v);
}

// The builders' texts are the window's own copies.
void set_kept_text(u64 node, const char* text) {
    u64 len = 0;
    const char* kept = keep_text(text, BUILDER_TEXT_MAX, &len);
    scene::set_text(sc(), node, kept, len);
}

// The three rules that keep a custom button's own box colourless: once per
// build of the window.
void add_custom_button_rules() {
    WindowState& w = live();
    if (w.custom_rule_marker == w.rebuilds + 1) return;
    w.custom_rule_marker = w.rebuilds + 1;
    style::Style st;
    style::init(&st);
    style::with_background(&st, &st, palette::ref_none());
    style::with_border_width(&st, &st, 0);
    style::Style plain = st;
    style::with_text_colour(&plain, &plain, palette::ref_none());
    const stylesheet::Selector any = stylesheet::selector_class(CLASS_CUSTOM_BUTTON);
    const stylesheet::Selector hover = stylesheet::selector_with_state(any, element::state_hover);
    const stylesheet::Selector pressed = stylesheet::selector_with_state(any, element::state_pressed);
    stylesheet::add_rule(&w.stylesheet, &any, &plain);
    stylesheet::add_rule(&w.stylesheet, &hover, &st);
    stylesheet::add_rule(&w.stylesheet, &pressed, &st);
}

u64 add_element(u64 parent, u32 kind) {
    const u64 node = scene::add_node(sc(), parent, scene::kind_element);
    if (node != NONE) scene::set_element_kind(sc(), node, kind);
    return node;
}

} // namespace

// ---- builders ----

u64 add_box(u64 parent) {
    return scene::add_box(sc(), parent, 0, flex::row, flex::justify_start, flex::align_centre);
}

u64 add_panel(u64 parent) {
    const u64 node = scene::add_box(sc(), parent, 0, flex::column, flex::justify_start, flex::align_stretch);
    if (node == NONE) return NONE;
    const bool compact = live().compact != 0;
    const i64 p = compact ? PANEL_PAD_COMPACT : PANEL_PAD;
    const i64 g = compact ? PANEL_GAP_COMPACT : PANEL_GAP;
    scene::set_padding(sc(), node, p, p - PANEL_PAD_Y_LESS, p, p - PANEL_PAD_Y_LESS);
    scene::set_gaps(sc(), node, g, g);
    scene::set_painter(sc(), node, 0, state().field_painter_on ? paint_panel_custom : paint_panel_box,
                       nullptr);
    return node;
}

u64 add_separator(u64 parent) {
    const u64 node = add_element(parent, element::separator);
    if (node != NONE) scene::set_fixed_size(sc(), node, 0, SEPARATOR_H);
    return node;
}

u64 add_label(u64 parent, const char* text) {
    const u64 node = scene::add_node(sc(), parent, scene::kind_text);
    if (node == NONE) return NONE;
    set_kept_text(node, text);
    scene::set_fixed_size(sc(), node, 0, live().compact ? LABEL_H_COMPACT : LABEL_H);
    return node;
}

u64 add_secondary_label(u64 parent, const char* text) {
    const u64 node = add_label(parent, text);
    if (node == NONE) return NONE;
    const u32 key = u32(node + SECONDARY_KEY_BASE);
    style::Style st;
    style::init(&st);
    style::with_text_colour(&st, &st, palette::ref_role(palette::text_secondary));
    const stylesheet::Selector sel = stylesheet::selector_key(key);
    stylesheet::add_rule(&live().stylesheet, &sel, &st);
    scene::set_key(sc(), node, key);
    return node;
}

u64 add_button(u64 parent, const char* text, u32 key) {
    const u64 node = add_element(parent, element::button);
    if (node == NONE) return NONE;
    set_kept_text(node, text);
    scene::set_key(sc(), node, key);
    return node;
}

u64 add_icon_button(u64 parent, u32 code_point, const char* text, u32 key) {
    const u64 node = add_button(parent, text, key);
    if (node == NONE) return NONE;
    element::set_value(scene::element_at(sc(), node), code_point);
    scene::set_painter(sc(), node, 0, paint_icon_button, nullptr);
    return node;
}

u64 add_custom_button(u64 parent, u32 key, const char* text, i64 w, i64 h, bool selected, u64 value,
                      CustomButtonPainter painter) {
    const u64 node = add_button(parent, text, key);
    if (node == NONE) return NONE;
    scene::set_fixed_size(sc(), node, double(w), double(h));
    element::set_selected(scene::element_at(sc(), node), selected ? 1 : 0);
    scene::set_painter(sc(), node, value, paint_custom_button, nullptr);
    scene::add_class(sc(), node, CLASS_CUSTOM_BUTTON);
    live().custom_painter = painter;
    add_custom_button_rules();
    return node;
}

u64 add_drawn_button(u64 parent, u32 key, i64 w, i64 h, DrawnButtonPainter painter) {
    const u64 node = add_element(parent, element::button);
    if (node == NONE) return NONE;
    scene::set_fixed_size(sc(), node, double(w), double(h));
    scene::set_painter(sc(), node, key, paint_drawn_button, nullptr);
    scene::set_key(sc(), node, key);
    live().drawn_button_painter = painter;
    return node;
}

u64 add_canvas_node(u64 parent, u32 key, i64 w, i64 h, CanvasPainter painter) {
    const u64 node = add_element(parent, element::label);
    if (node == NONE) return NONE;
    scene::set_fixed_size(sc(), node, double(w), double(h));
    scene::set_painter(sc(), node, 0, paint_canvas_node, nullptr);
    scene::set_key(sc(), node, key);
    WindowState& ws = live();
    if (ws.canvas_count < CANVAS_NODES) ws.canvas_nodes[ws.canvas_count++] = {node, painter};
    return node;
}

// ---- node settings ----

void set_size(u64 node, i64 w, i64 h) {
    scene::set_fixed_size(sc(), node, double(w), double(h));
}

void set_gap(u64 node, i64 gap) {
    scene::set_gaps(sc(), node, gap, gap);
}

void set_padding(u64 node, i64 p) {
    scene::set_padding(sc(), node, p, p, p, p);
}

void set_enabled(u64 node, bool enabled) {
    if (element::Element* e = scene::element_at(sc(), node)) element::set_disabled(e, enabled ? 0 : 1);
}

// ---- lookup and geometry ----

u64 find_node(u32 key) {
    return scene::find_key(sc(), key);
}

i64 node_x(u64 node) {
    const double v = scene::node_x(sc(), node);
    return v < 0 ? OFF_CANVAS : whole(v);
}

i64 node_y(u64 node) {
    const double v = scene::node_y(sc(), node);
    return v < 0 ? OFF_CANVAS : whole(v);
}

i64 node_w(u64 node) {
    return whole(scene::node_w(sc(), node));
}

i64 node_h(u64 node) {
    return whole(scene::node_h(sc(), node));
}

u64 node_rect_packed(u32 key) {
    const u64 node = find_node(key);
    if (node == NONE) return 0;
    constexpr u64 LOW16 = 0xFFFF;
    return (u64(node_x(node)) & LOW16) << 48 | (u64(node_y(node)) & LOW16) << 32 |
           (u64(node_w(node)) & LOW16) << 16 | (u64(node_h(node)) & LOW16);
}

u32 focused_key() {
    const u64 f = widget::focused_index(&live().runner.controller);
    if (f == widget::NO_ELEMENT || !is_node(f)) return 0;
    return scene::key(sc(), f);
}

void focus_key(u32 key) {
    widget::InteractionController* c = &live().runner.controller;
    if (key == 0) {
        // No key names no node: the focus goes.
        if (widget::focused_index(c) == widget::NO_ELEMENT) return;
        widget::set_focus(c, widget::NO_ELEMENT);
        request_repaint();
        return;
    }
    const u64 node = find_node(key);
    if (node == NONE) return;
    widget::set_focus(c, node);
    request_repaint();
}

void set_focus_ring(bool on) {
    live().ring_focused = live().ring_shown = on;
}

u32 nav_code(u64 key_code) {
    switch (key_code) {
    case 9:
        return runner::nav_tab;
    case 13:
        return runner::nav_activate;
    case 257:
        return runner::nav_up;
    case 258:
        return runner::nav_down;
    case 259:
        return runner::nav_left;
    case 260:
        return runner::nav_right;
    default:
        return 0;
    }
}

u64 list_at(i64 x, i64 y) {
    const ListTable& lists = live().lists;
    for (u64 i = 0; i < LISTS; ++i) {
        const u64 node = lists.node[i];
        if (node == NONE || !is_node(node)) continue;
        const i64 nx = node_x(node), ny = node_y(node);
        if (x >= nx && x < nx + node_w(node) && y >= ny && y < ny + node_h(node)) return i;
    }
    return NONE;
}

// ---- scroll boxes ----

u64 add_scroll_box(u64 parent, scroll::ScrollState* st, i64 w, i64 h) {
    if (!st) return NONE;
    const u64 box = scene::add_box(sc(), parent, 0, flex::column, flex::justify_start, flex::align_stretch);
    if (box == NONE || !scene::set_scroller(sc(), box, st)) return NONE;
    scene::set_fixed_size(sc(), box, double(w), double(h));
    scene::set_painter(sc(), box, 0, paint_scroll_box, st);
    st->bar_thickness = scale_px(SCROLL_BOX_BAR);
    // Until the first paint has measured the content, it is the viewport's
    // size, so that the first layout already gives the column its width.
    if (!(st->content_w > 0)) scroll::set_content_size(st, double(scale_px(w)), double(scale_px(h)));
    return scene::add_box(sc(), box, 0, flex::column, flex::justify_start, flex::align_stretch);
}

void paint_scroll_box(u64, uictx::UiContext*, element::Element* e, void* closure) {
    auto* st = static_cast<scroll::ScrollState*>(closure);
    const u64 box = scene::node_of_element(sc(), e);
    if (!st || box == NONE) return;
    const u64 content = scene::node(sc(), box)->first_child;
    if (!is_node(content)) return;
    const scene::SceneNode* c = scene::node(sc(), content);
    // As wide as the viewport beside its bar, or wider when the content
    // needs it (then it scrolls sideways too).
    const double room =
        scroll::viewport_w(st) - (c->measured_h > scroll::viewport_h(st) ? scroll::bar_thickness(st) : 0.0);
    const double cw = std::max(c->measured_w, room), ch = c->measured_h;
    if (cw == scroll::content_w(st) && ch == scroll::content_h(st)) return;
    scroll::set_content_size(st, cw, ch);
    request_repaint();
}

namespace {

// Every scroll box above the focused node shows it: once per move of the
// focus, so that the wheel may take the view elsewhere afterwards.
void reveal_in_scroll_boxes(u64 a) {
    WindowState& w = live();
    if (a == w.box_synced) return;
    w.box_synced = a;
    const double ax = scene::node_x(sc(), a), ay = scene::node_y(sc(), a);
    const double aw = scene::node_w(sc(), a), ah = scene::node_h(sc(), a);
    u64 c = scene::parent(sc(), a);
    for (u64 step = 0; step < SCROLL_WALK_STEPS && is_node(c); ++step, c = scene::parent(sc(), c)) {
        scroll::ScrollState* st =
            scene::kind(sc(), c) == scene::kind_scroll ? scene::scroll_state(sc(), c) : nullptr;
        if (!st) continue;
        // The node in the content's own coordinates.
        if (scroll::reveal(st, ax - scroll::content_x(st), ay - scroll::content_y(st), aw, ah))
            request_repaint();
    }
}

} // namespace

// ---- scroll areas ----

scroll::ScrollState* scroll_area_state(u64 i) {
    return i < SCROLL_AREAS ? &state().area_state[i] : nullptr;
}

void sync_scroll_areas(u64 focused_node) {
    const u64 a = focused_node;
    if (a == NONE || !is_node(a)) return;
    reveal_in_scroll_boxes(a);
    State& s = state();
    for (u64 i = 0; i < SCROLL_AREAS; ++i) {
        const u64 b = s.area_anchor[i];
        if (b == NONE || !s.area_enabled[i] || a == s.area_synced[i]) continue;
        u64 c = a;
        for (u64 step = 0; step < SCROLL_WALK_STEPS && is_node(c); ++step, c = scene::parent(sc(), c)) {
            if (c != b) continue;
            s.area_synced[i] = a;
            const double top = scene::node_y(sc(), a) - scene::node_y(sc(), b);
            if (scroll::reveal(&s.area_state[i], 0, top, 1, scene::node_h(sc(), a))) request_repaint();
            break;
        }
    }
}

} // namespace zel

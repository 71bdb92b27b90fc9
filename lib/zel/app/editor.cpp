// The code editor's hosts: the view hosts of the live toolkit window (its
// record's EditorHosts, kept across rebuilds with their documents, their
// nodes bound again by every build), their node painter, and the window
// library's editor widget, whose input and painter are installed into the
// library's dispatch points.
#include "zel/app/editor.h"

#include "wlib/input.h"
#include "wlib/repaint.h"
#include "wlib/widget.h"
#include "zel/app/editor_doc.h"
#include "zel/app/zel_internal.h"
#include "zel/scene/element.h"
#include "zel/scene/scene.h"

namespace editor {

namespace {

void widget_key_call(u64 widget, u64 key) {
    (void)widget_key(widget, key);
}
void widget_collapse(u64 document) {
    if (document < 2) collapse_selection(WIDGET_DOC + document);
}

constexpr wlib::EditorInput WIDGET_INPUT = {
    .doc_get = widget_doc_get,
    .doc_set = widget_doc_set,
    .collapse_selection = widget_collapse,
    .click = widget_click,
    .key = widget_key_call,
};

} // namespace

u64 view_host_at(i64 x, i64 y) {
    const zel::WindowState& w = zel::live();
    for (u64 i = 0; i < w.editors.count && i < zel::EDITOR_HOSTS; ++i) {
        const u64 n = w.editors.node[i];
        if (n == zel::NONE) continue;
        const i64 nx = zel::node_x(n), ny = zel::node_y(n);
        if (x >= nx && x < nx + zel::node_w(n) && y >= ny && y < ny + zel::node_h(n)) return i;
    }
    return zel::NONE;
}

u64 view_host_index(u64 node) {
    const zel::WindowState& w = zel::live();
    if (node == zel::NONE) return zel::NONE;
    for (u64 i = 0; i < w.editors.count && i < zel::EDITOR_HOSTS; ++i)
        if (w.editors.node[i] == node) return i;
    return zel::NONE;
}

void view_host_paint(u64, uictx::UiContext*, element::Element* e, void*) {
    if (!e || zel::element_off_canvas(e)) return;
    const zel::WindowState& w = zel::live();
    const u64 host = view_host_index(scene::node_of_element(zel::scene(), e));
    if (host == zel::NONE) return;
    const u64 document = w.editors.view[host];
    const i64 width = i64(e->w), height = i64(e->h);
    if (width <= 0 || height <= 0) return;
    view_set_viewport(document, u64(width), u64(height));
    view_paint(document, i64(e->x), i64(e->y), width, height, element::is_focused(e), w.caret_visible != 0);
}

u64 add_view(u64 parent, u64 document, std::uint32_t key, i64 w, i64 h) {
    if (document > 1) return zel::NONE;
    zel::WindowState& win = zel::live();
    zel::EditorHosts& t = win.editors;
    // The entry of the document, from an earlier build, or the next one.
    u64 entry = zel::NONE;
    for (u64 i = 0; i < t.count && i < zel::EDITOR_HOSTS; ++i)
        if (t.view[i] == document) entry = i;
    if (entry == zel::NONE && t.count >= zel::EDITOR_HOSTS) return zel::NONE;
    scene::Scene* s = zel::scene();
    const u64 node = scene::add_node(s, parent, scene::kind_element);
    if (node == scene::NONE) return zel::NONE;
    scene::set_element_kind(s, node, element::text_field);
    scene::set_key(s, node, key);
    zel::set_size(node, w, h);
    scene::set_painter(s, node, 0, view_host_paint, nullptr);
    if (entry == zel::NONE) {
        entry = t.count++;
        t.view[entry] = document;
    }
    t.node[entry] = node;
    return node;
}

bool view_set_text(u64 document, const void* text, u64 n) {
    return document < 2 && load(VIEW_DOC + document, text, n) != LOAD_NO_MEMORY;
}

u64 widget_create(u64 document, const void* text, u64 n, u64 w, u64 h) {
    if (document > 1) return wlib::MAXWD;
    // The text first: a load without memory makes no widget and leaves the
    // document as it was (a full table loads nothing either).
    if (wlib::widget_count() < wlib::MAXWD && load(WIDGET_DOC + document, text, n) == LOAD_NO_MEMORY)
        return wlib::MAXWD;
    const u64 id = wlib::widget_create(wlib::K_EDITOR, 0, w, h, true);
    if (id >= wlib::widget_count()) return wlib::MAXWD;
    wlib::wd_set(id, wlib::D_VALUE, document);
    bind_widget(document, id);
    return id;
}

void install_widget() {
    wlib::set_editor_input(&WIDGET_INPUT);
    wlib::set_widget_painter(wlib::K_EDITOR, widget_paint);
}

} // namespace editor

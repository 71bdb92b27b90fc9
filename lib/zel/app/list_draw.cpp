// The two calls of the list component that serve every toolkit window:
// a text run drawn character by character and clipped to a width (the app
// painters' text), and the pointer shape for what lies under the pointer.
#include "sys/screen.h"
#include "zel/app/list.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/scene/uictx.h"
#include "zel/text/glyph.h"
#include "zel/text/text.h"

namespace list {

u64 draw_text_clipped(i64 x, i64 baseline, i64 width, const char* text, i64 size, bool bold, u32 colour) {
    if (!text || text[0] == '\0') return 1;
    uictx::UiContext* ctx = app::ui_context();
    painter::Painter* p = ctx ? uictx::painter(ctx) : nullptr;
    if (!p || size <= 0) return 0;
    ttf::FontFace* previous = painter::font(p);
    painter::set_font(p, glyph::font_for_style(bold ? glyph::STYLE_BOLD : glyph::STYLE_SANS));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    u64 len = 0;
    while (text[len] != '\0')
        ++len;
    const double s = double(size), right = double(x) + double(width);
    for (u64 pos = 0; pos < len;) {
        u64 n = 1;
        painter::utf8_decode(bytes, len, pos, &n);
        const double start = double(x) + text::plain_width(p, text, pos, s);
        // Pens only move right: once a character starts past the edge, so
        // do all after it.
        if (start >= right) break;
        text::plain_draw(p, colour, text + pos, n, text::ALIGN_LEFT, start, double(baseline), 0, s);
        pos += n;
    }
    painter::set_font(p, previous);
    return 0;
}

void update_pointer_shape(i64 x, i64 y) {
    screen::cursor_lock(); // the toolkit chooses the shape over its canvas
    zel::WindowState& w = zel::live();
    u64 shape = screen::CURSOR_ARROW;
    const u64 node = scene::hit(&w.scene, double(x), double(y));
    if (node != zel::NONE && (zel::field_of_node(node) != zel::NONE || node == w.textarea.node))
        shape = screen::CURSOR_TEXT;
    for (u64 i = 0; i < w.editors.count && i < zel::EDITOR_HOSTS; ++i) {
        const u64 host = w.editors.node[i];
        if (host == zel::NONE || host >= scene::node_count(&w.scene)) continue;
        const i64 hx = zel::node_x(host), hy = zel::node_y(host);
        if (x >= hx && x < hx + zel::node_w(host) && y >= hy && y < hy + zel::node_h(host))
            shape = screen::CURSOR_TEXT;
    }
    screen::cursor_set(shape);
}

} // namespace list

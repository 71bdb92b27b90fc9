// One complete paint of the live toolkit window: background, the scene's
// passes, the app's present hook, the overlays that are not scene nodes
// (value labels, focus rings, menu, dialog, tooltip, the server marks of
// a translucent window), present and the runner's frame end; and the
// small helpers of the trace line and of lists and slider labels.
#include <cstring>

#include "runtime/lx.h"
#include "sys/screen.h"
#include "sys/theme.h"
#include "wlib/wlib.h"
#include "zel/app/bridge.h"
#include "zel/app/dialog.h"
#include "zel/app/menu.h"
#include "zel/app/scenetip.h"
#include "zel/app/zel_internal.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/uictx.h"
#include "zel/scene/widget.h"

namespace zel {

namespace {

// Opacity (percent) at which a window is opaque and needs no marks.
constexpr u64 OPAQUE_PERCENT = 100;
// The focus ring: its distance from the node, extra corner radius, width.
constexpr i64 RING_GROW = 3;
constexpr double RING_RADIUS_EXTRA = 3.0, RING_WIDTH = 2.0;
// The ring of a window that shows its focus (set_focus_ring): its width in
// UI-scaled pixels, drawn inside the node (the painter strokes inside the
// outline) so that a window's edge never cuts it.
constexpr i64 SHOWN_RING_WIDTH = 2;
// Icons are private-use code points shown as element values.
constexpr i64 ICON_FIRST = 0xE000, ICON_LAST = 0xF8FF;
// Extra pixels of the text line the marks cover.
constexpr i64 MARK_LINE_EXTRA = 2;
constexpr u64 WLIB_FONT_UI = 0;
// Where the client area of a decorated window lies inside its frame.
constexpr i64 DECORATED_CLIENT_X = 2, DECORATED_CLIENT_Y = 22;

// Hidden or empty itself or under a hidden or empty ancestor: not painted.
bool unpainted(const scene::Scene* sc, u64 id) {
    for (u64 steps = 0; id != scene::NONE && id < scene::node_count(sc) && steps <= scene::MAX_NODES;
         ++steps) {
        const scene::SceneNode* n = scene::node(sc, id);
        if (n->hidden != 0 || !(n->w > 0) || !(n->h > 0)) return true;
        const u64 p = n->parent;
        if (p >= id) break; // parents have smaller ids
        id = p;
    }
    return false;
}

void mark_node(u64 id) {
    app::mark_rect(node_x(id), node_y(id), node_w(id), node_h(id));
}

} // namespace

void paint() {
    State& s = state();
    WindowState& w = live();
    const u64 t0 = app::now_ms();
    runner::before_paint(&w.runner, app::now_ms());
    app::clear();
    scene::frame(&w.scene, app::ui_context(), &w.stylesheet, 0, 0, double(app::width()),
                 double(app::height()));
    if (s.current_slot == s.hook_slot && s.present_hook.fn) s.present_hook.fn(s.present_hook.env);
    paint_value_labels();
    paint_focus_rings();
    if (w.menu.open) menu::paint();
    if (w.dialog.open) dialog::paint();
    scenetip::paint();
    paint_alpha_marks();
    app::present();
    runner::frame_end(&w.runner);
    w.frames_painted += 1;
    if (wlib::paintlog_enabled()) {
        char buf[TRACE_LIMIT + 1];
        u64 pos = trace_append_str(buf, 0, "zel: paint n=");
        pos = trace_append_uint(buf, pos, w.frames_painted);
        pos = trace_append_str(buf, pos, " ms=");
        pos = trace_append_uint(buf, pos, app::now_ms() - t0);
        pos = trace_append_str(buf, pos, " chg=");
        pos = trace_append_uint(buf, pos, app::changed_words());
        buf[pos++] = '\n';
        (void)lx::write(1, buf, pos);
    }
}

void paint_focus_rings() {
    const u32 k = focused_key();
    if (k == 0) return;
    WindowState& w = live();
    uictx::UiContext* ctx = app::ui_context();
    const palette::Palette* p = app::palette();
    if (!ctx || !ctx->painter || !p) return;
    const u64 shown = w.ring_focused && w.ring_shown ? find_node(k) : NONE;
    if (shown != NONE && node_w(shown) > 0 && node_h(shown) > 0) {
        const double lw = scale_px_f(double(SHOWN_RING_WIDTH)), rh = double(node_h(shown));
        const double r = radius_f() < rh / 2 ? radius_f() : rh / 2;
        // The theme's 0xRRGGBB, as the canvas takes it (red and blue exchanged).
        const u32 ring = palette::opaque(bridge::swap_rb(u32(theme::colour(theme::FOCUS_RING))));
        painter::stroke_round_rect(ctx->painter, ring, double(node_x(shown)), double(node_y(shown)),
                                   double(node_w(shown)), rh, r > 0 ? r : 0, lw);
    }
    for (u64 i = 0; i < w.ring_count && i < RING_KEYS; ++i) {
        if (w.ring_keys[i] != k) continue;
        const u64 n = find_node(k);
        if (n == NONE) continue;
        const u32 colour = palette::opaque(palette::role_colour(p, palette::text_primary));
        painter::stroke_round_rect(ctx->painter, colour, double(node_x(n) - RING_GROW),
                                   double(node_y(n) - RING_GROW), double(node_w(n) + 2 * RING_GROW),
                                   double(node_h(n) + 2 * RING_GROW),
                                   radius_f() + scale_px_f(RING_RADIUS_EXTRA), RING_WIDTH);
    }
}

void paint_alpha_marks() {
    if (theme::window_opacity() >= OPAQUE_PERCENT) return;
    WindowState& w = live();
    const scene::Scene* sc = &w.scene;
    uictx::UiContext* ctx = app::ui_context();
    const palette::Palette* pal = app::palette();
    const u64 f = u64(screen::ui_font_px());
    const i64 lh = i64(wlib::line_height(f)) + MARK_LINE_EXTRA;
    i64 gx0 = NONE, gy0 = NONE, gx1 = 0, gy1 = 0; // the box around all tabs
    const u64 count = scene::node_count(sc);
    for (u64 i = 0; i < count; ++i) {
        const scene::SceneNode* n = scene::node(sc, i);
        const element::Element& e = n->elem;
        if (e.text_ptr == nullptr || e.text_len == 0) continue;
        const bool is_element = n->kind == scene::kind_element;
        if (is_element && e.value >= ICON_FIRST && e.value <= ICON_LAST) continue;
        if (unpainted(sc, i)) continue;
        const i64 nx = node_x(i), ny = node_y(i), nw = node_w(i), nh = node_h(i);
        i64 tw = i64(wlib::text_width(WLIB_FONT_UI, f, e.text_ptr, e.text_len));
        if (nw != 0 && tw > nw) tw = nw;
        i64 x = nx;
        if (is_element) {
            const u64 cls = mark_class(e.kind);
            if (cls == MARK_TAB) {
                if (nx < gx0) gx0 = nx;
                if (ny < gy0) gy0 = ny;
                if (nx + nw > gx1) gx1 = nx + nw;
                if (ny + nh > gy1) gy1 = ny + nh;
                continue;
            }
            if (cls == MARK_BUTTON && tw < nw) x += (nw - tw) / 2;
            if (cls == MARK_CHECK_BOX && ctx && pal)
                x += i64(widget::indicator_size(ctx, &e)) +
                     i64(palette::scale(
                         pal, u64(pal->metrics[palette::gap] > 0 ? pal->metrics[palette::gap] : 0)));
        }
        if (nh > 2 * lh) {
            app::mark_rect(nx, ny, nw, nh);
        } else {
            const i64 y = ny + (nh > lh ? (nh - lh) / 2 : 0);
            app::mark_text_edges(x, y, tw, lh);
        }
    }
    if (gx0 < gx1 && gy0 < gy1) app::mark_rect(gx0, gy0, gx1 - gx0, gy1 - gy0);
    for (u64 i = 0; i < count; ++i)
        if (scene::has_class(sc, i, CLASS_MARK_WHOLE) && !unpainted(sc, i)) mark_node(i);
}

// ---- helpers ----

u64 mark_class(u64 element_kind) {
    switch (element_kind) {
    case 2:
        return MARK_BUTTON;
    case 4:
        return MARK_CHECK_BOX;
    case 6:
        return 4;
    case 11:
        return MARK_TAB;
    case 9:
        return 9;
    case 7:
        return 17;
    case 10:
        return 6;
    default:
        return MARK_PLAIN;
    }
}

u64 trace_append_str(char* buf, u64 pos, const char* text) {
    if (!text) return pos;
    for (u64 i = 0; text[i] != '\0' && pos < TRACE_LIMIT; ++i)
        buf[pos++] = text[i];
    return pos;
}

u64 trace_append_uint(char* buf, u64 pos, u64 value) {
    char digits[20];
    u64 n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0 && pos < TRACE_LIMIT)
        buf[pos++] = digits[--n];
    return pos;
}

i64 client_x_offset() {
    return app::opened_with_layer() ? 0 : DECORATED_CLIENT_X;
}

i64 client_y_offset() {
    return app::opened_with_layer() ? 0 : DECORATED_CLIENT_Y;
}

u32 cell_colour_argb(u64 word) {
    const u32 r = u32(word >> 32 & 0xFF), g = u32(word >> 40 & 0xFF), b = u32(word >> 48 & 0xFF);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

i64 baseline_y(i64 top, i64 height, i64 size) {
    return top + (height * 500 + size * 318 + 500) / 1000;
}

} // namespace zel

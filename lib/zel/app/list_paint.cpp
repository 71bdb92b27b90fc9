// The list node painter: the field, the header band and its titles, the
// visible rows with their selection or marks, hover, section captions and
// cells, the drop target, the thumb and the outline. (Icons, progress
// cells, two-line rows and the trace line of drawn texts are still to
// come.)
#include "wlib/wlib.h"
#include "zel/app/list_internal.h"
#include "zel/app/menu.h"
#include "zel/draw/painter.h"
#include "zel/draw/palette.h"
#include "zel/scene/element.h"
#include "zel/scene/scroll.h"
#include "zel/scene/uictx.h"

namespace list {

namespace {

constexpr i64 TITLE_PX = 15, CAPTION_PX = 13, CELL_PX = 15, RUN_H = 24;
constexpr i64 TEXT_X = 10, TEXT_ROOM_LESS = 12, RIGHT_PAD = 14, ROW_INSET = 4, CAPTION_X = 12,
              CAPTION_TOP = 8;
constexpr i64 DROP_LINE = 2;
constexpr std::uint32_t THUMB_ALPHA = 0x99;

std::uint32_t role(uictx::UiContext* ctx, u32 r) {
    return palette::opaque(palette::role_colour(ctx->palette, r));
}

i64 text_w(const char* t, i64 size) {
    u64 n = 0;
    while (t[n] != '\0')
        ++n;
    return i64(wlib::text_width(wlib::FONT_UI, u64(size), t, n));
}

} // namespace

void paint(u64, uictx::UiContext* ctx, element::Element* e, void*) {
    if (!ctx || !e || zel::element_off_canvas(e)) return;
    zel::WindowState& win = zel::live();
    const u64 l = index_of_node(scene::node_of_element(&win.scene, e));
    if (l >= zel::LISTS) return;
    zel::ListTable& t = win.lists;
    painter::Painter* p = ctx->painter;
    const i64 X = i64(e->x), Y = i64(e->y), W = i64(e->w), H = i64(e->h);
    const i64 s = zel::scale_px(1), hh = header_height();
    painter::fill_round_rect(p, role(ctx, palette::input_bg), double(X), double(Y), double(W), double(H),
                             zel::field_radius_f());
    const i64 o0 = 0; // the icon column comes with icons
    if (t.header[l]) {
        const double r = zel::card_radius_f() - 1;
        painter::fill_round_rect(p, role(ctx, palette::control_bg), double(X + 1), double(Y + 1),
                                 double(W - 2), double(hh), r > 0 ? r : 0);
        i64 cx = X;
        for (u64 c = 0; c < t.columns[l] && c < zel::LIST_COLUMNS; ++c) {
            const i64 cw = column_width(l, c, W), o = c == 0 ? o0 : 0;
            const i64 tw = cw - TEXT_ROOM_LESS * s - o > 0 ? cw - TEXT_ROOM_LESS * s - o : 1;
            i64 tx = cx + TEXT_X * s + o;
            const char* title = cell_text(l, zel::NONE, c);
            if (!t.fitted_text[l]) {
                menu::draw_text_run(tx, Y + (hh - RUN_H * s) / 2 - s, tw, title, palette::text_secondary);
            } else {
                const i64 w = text_w(title, TITLE_PX * s);
                if ((t.right_aligned[l] >> c & 1) && RIGHT_PAD * s + w + o < cw)
                    tx = cx + cw - RIGHT_PAD * s - w;
                draw_text_clipped(tx, zel::baseline_y(Y, hh, TITLE_PX * s), tw, title, TITLE_PX * s, false,
                                  role(ctx, palette::text_secondary));
            }
            cx += cw;
        }
    }
    const i64 top = Y + 2 + (t.header[l] ? hh : 0), rh = i64(t.row_height[l] ? t.row_height[l] : 1);
    const u64 n = visible_rows(l, H);
    bool marks = false;
    if (t.multi[l])
        for (u64 r = 0; r < t.rows[l] && r < zel::LIST_MARKED_ROWS && !marks; ++r)
            marks = marked(l, r);
    for (u64 i = 0; i < n && t.top_row[l] + i < t.rows[l]; ++i) {
        const u64 r = t.top_row[l] + i;
        const i64 ry = top + i64(i) * rh;
        if (is_separator(l, r)) {
            draw_text_clipped(X + CAPTION_X * s,
                              i64(scroll::baseline_y(u64(ry + CAPTION_TOP * s), u64(rh - CAPTION_TOP * s),
                                                     u64(CAPTION_PX * s))),
                              W - 2 * CAPTION_X * s, cell_text(l, r, 0), CAPTION_PX * s, true,
                              role(ctx, palette::text_secondary));
            continue;
        }
        const bool selected = marks ? marked(l, r) : r == t.selected[l];
        const double bx = double(X + ROW_INSET * s), bw = double(W - 2 * ROW_INSET * s);
        if (selected) {
            painter::fill_round_rect(p, role(ctx, palette::selection_bg), bx, double(ry), bw, double(rh),
                                     zel::radius_f());
            menu::draw_accent_bar(p, X + ROW_INSET * s, ry, rh);
        } else if (t.hovered_list == l + 1 && t.hovered_row == r + 1) {
            painter::fill_round_rect(p, role(ctx, palette::control_hover), bx, double(ry), bw, double(rh),
                                     zel::radius_f());
        }
        i64 cx = X;
        for (u64 c = 0; c < t.columns[l] && c < zel::LIST_COLUMNS; ++c) {
            const i64 cw = column_width(l, c, W), o = c == 0 ? o0 : 0;
            const char* cell = cell_text(l, r, c);
            if (!t.fitted_text[l]) {
                const i64 lift = rh > RUN_H * s ? (rh - RUN_H * s) / 2 : 0;
                menu::draw_text_run(cx + TEXT_X * s + o, ry + lift - s, cw - TEXT_ROOM_LESS * s - o, cell,
                                    selected ? palette::selection_text : palette::text_primary);
            } else {
                const u32 colour = selected ? palette::selection_text
                                   : c == 0 ? palette::text_primary
                                            : palette::text_secondary;
                const i64 aw = cw - TEXT_ROOM_LESS * s - o > 0 ? cw - TEXT_ROOM_LESS * s - o : 1;
                const char* shown = ellipsize(cell, aw, CELL_PX * s);
                i64 tx = cx + TEXT_X * s + o, width = aw;
                const i64 w = text_w(shown, CELL_PX * s);
                if ((t.right_aligned[l] >> c & 1) && RIGHT_PAD * s + w + o < cw) {
                    tx = cx + cw - RIGHT_PAD * s - w;
                    width = w + RIGHT_PAD * s;
                }
                draw_text_clipped(tx, zel::baseline_y(ry, rh, CELL_PX * s), width, shown, CELL_PX * s, false,
                                  role(ctx, colour));
            }
            cx += cw;
        }
    }
    if (t.drop_target_list == l && t.drop_target_row >= t.top_row[l] && t.drop_target_row < t.top_row[l] + n)
        painter::stroke_round_rect(p, role(ctx, palette::accent), double(X + ROW_INSET * s),
                                   double(top + i64(t.drop_target_row - t.top_row[l]) * rh),
                                   double(W - 2 * ROW_INSET * s), double(rh), zel::radius_f(),
                                   double(DROP_LINE * s));
    if (n > 0 && n < t.rows[l]) {
        const bool active = t.hovered_list == l + 1 || t.scrollbar_list == l;
        const std::uint32_t thumb = palette::role_colour(ctx->palette, palette::text_secondary) | THUMB_ALPHA
                                                                                                      << 24;
        scroll::draw_list_thumb(p, t.rows[l], n, t.top_row[l], thumb, active, double(X), double(top),
                                double(W), double(i64(n) * rh), double(s));
    }
    painter::stroke_round_rect(p, role(ctx, palette::border), double(X), double(Y), double(W), double(H),
                               zel::field_radius_f(), 1);
}

const char* ellipsize(const char* text, i64 width, i64 size) {
    static char buffer[ELLIPSIS_BYTES];
    u64 len = 0;
    while (text[len] != '\0')
        ++len;
    if (len == 0 || len >= ELLIPSIS_LIMIT || width < zel::scale_px(MIN_ELLIPSIS_W)) return text;
    if (i64(wlib::text_width(wlib::FONT_UI, u64(size), text, len)) <= width) return text;
    const i64 dots = i64(wlib::text_width(wlib::FONT_UI, u64(size), "...", 3));
    for (u64 k = len; k-- > 0;) {
        const auto b = std::uint8_t(text[k]);
        if (b >= 0x80 && b <= 0xBF) continue;
        if (i64(wlib::text_width(wlib::FONT_UI, u64(size), text, k)) + dots <= width) {
            for (u64 i = 0; i < k; ++i)
                buffer[i] = text[i];
            buffer[k] = buffer[k + 1] = buffer[k + 2] = '.';
            buffer[k + 3] = '\0';
            return buffer;
        }
    }
    return text;
}

} // namespace list
